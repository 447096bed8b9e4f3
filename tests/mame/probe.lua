-- Runs inside MAME: after PROBE_FRAMES frames writes what the program left
-- behind to PROBE_OUT and ends the run.
--   mark XXXXXXXX   the first four bytes of work RAM (bank $F8), in hex
--   pc XXXX         the CPU's program counter
--   row N TEXT      with PROBE_ROWS=N: the first N rows of the background
--                   map as text (tile numbers taken as character codes)
local frames = 0
local wanted = tonumber(os.getenv("PROBE_FRAMES") or "60")
local rows = tonumber(os.getenv("PROBE_ROWS") or "0")

local function background_rows(out)
  local vdc = manager.machine.devices[":huc6270"]
  local vram = emu.item(vdc.items["0/m_vram"])
  for r = 0, rows - 1 do
    local line = {}
    -- A 64-column map at VRAM word 0; each entry holds the tile in bits 0-11.
    for c = 0, 63 do
      local tile = vram:read(r * 64 + c) & 0x0FFF
      if tile >= 0x20 and tile < 0x7F then
        line[#line + 1] = string.char(tile)
      else
        line[#line + 1] = " "
      end
    end
    out:write(string.format("row %d %s\n", r, table.concat(line)))
  end
end

emu.register_frame_done(function()
  frames = frames + 1
  if frames < wanted then
    return
  end
  local cpu = manager.machine.devices[":maincpu"]
  local mem = cpu.spaces["program"]
  local out = io.open(os.getenv("PROBE_OUT"), "w")
  local mark = ""
  for i = 0, 3 do
    mark = mark .. string.format("%02X", mem:read_u8(0x1F0000 + i))
  end
  out:write("mark " .. mark .. "\n")
  out:write(string.format("pc %04X\n", cpu.state["PC"].value))
  if rows > 0 then
    background_rows(out)
  end
  out:close()
  manager.machine:exit()
end)
