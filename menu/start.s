; Starts a game from the flash card.
;
; The card's register block sits at card addresses 0xFFE0..0xFFE4 (HuCard bus
; address = bank * 0x2000 + offset, so bank $07, offsets $1FE0..$1FE4). Five
; writes to 0xFFE4 unlock it (the constant kRegisterUnlock of the device
; link: $A5 $5A $C3 $3C $96), then 0xFFE0 takes the window base in 128 KiB
; units and 0xFFE2 = $00 selects run mode. From then on card address 0 reads
; the game's first byte, so the ROM under this program changes: the writes and
; the final jump run from a copy in RAM.
;
; On a TurboGrafx-16 the console's data lines are reversed, so the card
; receives every byte the CPU writes bit-reversed. The TurboGrafx-16 variant
; (TGX defined) therefore writes the unlock bytes bit-reversed; of them only
; $96 changes (to $69). $00 reads the same either way.

        .setcpu "huc6280"
        .export _start_game

CARD_BANK_REGS = $07            ; card bank that holds 0xFFE0..0xFFE4
REG_WINDOW     = $5FE0          ; 0xFFE0 with that bank mapped at $4000
REG_MODE       = $5FE2          ; 0xFFE2
REG_UNLOCK     = $5FE4          ; 0xFFE4

.ifdef TGX
UNLOCK5 = $69                   ; $96 bit-reversed
.else
UNLOCK5 = $96
.endif

.segment "CODE"

; void __fastcall__ start_game(unsigned char unit) -- unit in A
_start_game:
        sei
        tax                             ; keep the window value
        lda     #$07
        sta     $1402                   ; mask every interrupt source
        stz     $0C01                   ; timer off
        tii     tramp_start, trampoline, tramp_end - tramp_start
        txa
        jmp     trampoline

; Position-independent: no jump or branch inside, only absolute addresses
; outside it. Entered with the window value in A.
tramp_start:
        tax
        lda     #CARD_BANK_REGS
        tam     #%00000100              ; MPR2: $4000-$5FFF = card bank 7
        lda     #$A5
        sta     REG_UNLOCK
        lda     #$5A
        sta     REG_UNLOCK
        lda     #$C3
        sta     REG_UNLOCK
        lda     #$3C
        sta     REG_UNLOCK
        lda     #UNLOCK5
        sta     REG_UNLOCK
        stx     REG_WINDOW
        stz     REG_MODE
        ldx     #$FF                    ; a reset leaves the stack like this
        txs
        jmp     ($FFFE)                 ; bank 0 (MPR7) now shows the game
tramp_end:

.segment "BSS"
trampoline:
        .res    tramp_end - tramp_start
