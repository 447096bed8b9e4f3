-- Runs inside MAME: after PROBE_FRAMES frames writes what the program left
-- behind to PROBE_OUT and ends the run.
--   mark XXXXXXXX   the first four bytes of work RAM (bank $F8), in hex
--   pc XXXX         the CPU's program counter
--   row N TEXT      with PROBE_ROWS=N: the first N rows of the background
--                   map as text (cc65's console font puts character c in
--                   tile $200 + c)
local frames = 0
local wanted = tonumber(os.getenv("PROBE_FRAMES") or "60")
local rows = tonumber(os.getenv("PROBE_ROWS") or "0")

local function background_rows(out)
  local vdc = manager.machine.devices[":huc6270"]
  local vram = emu.item(vdc.items["0/m_vram"])
  -- The map starts at VRAM word 0; its width (32, 64 or 128 entries) is set
  -- in bits 4-5 of the memory width register.
  local mwr = emu.item(vdc.items["0/m_mwr"]):read(0)
  local width = ({32, 64, 128, 128})[((mwr >> 4) & 3) + 1]
  for r = 0, rows - 1 do
    local line = {}
    -- An entry holds the tile in bits 0-11; the first 64 columns are shown.
    for c = 0, 63 do
      local ch = (vram:read(r * width + c) & 0x0FFF) - 0x200
      if ch >= 0x20 and ch < 0x7F then
        line[#line + 1] = string.char(ch)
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
