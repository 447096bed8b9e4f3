; A test card with the region check of American cards, for the emulator
; tests of the patch. At reset it reads the I/O port at $1000 and tests bit 6
; (set on a PC Engine, clear on a TurboGrafx-16) with the usual sequence
; AD 00 10 29 40 F0 xx. Past the check it writes RUN_MARK to the first bytes
; of work RAM and turns the background green; stopped by the check it writes
; STOP_MARK there and waits, background red. 8 KiB, plain form, reset
; vector $E000.

        .setcpu "huc6280"

MARK = $2000                            ; work RAM with MPR1 = $F8

.segment "CODE"
reset:
        sei
        csh
        cld
        ldx     #$FF
        txs
        lda     #$FF
        tam     #%00000001              ; MPR0: I/O, so the port reads at $1000
        lda     #$F8
        tam     #%00000010              ; MPR1: work RAM
        lda     #$07
        sta     $1402                   ; no interrupts
        stz     $0C01

        lda     $1000
        and     #$40
        beq     game
        ; A real card jumps into unmapped memory here; this one leaves a mark.
        ldx     #3
@stop:  lda     stop_mark,x
        sta     MARK,x
        dex
        bpl     @stop
        lda     #<$0038                 ; red
        ldy     #>$0038
        bra     colour

game:   ldx     #3
@run:   lda     run_mark,x
        sta     MARK,x
        dex
        bpl     @run
        lda     #<$01C0                 ; green
        ldy     #>$01C0
colour: stz     $0402                   ; VCE colour 0
        stz     $0403
        sta     $0404
        sty     $0405
forever:
        bra     forever
empty:
        rti

run_mark:  .byte $52, $55, $4E, $21     ; "RUN!"
stop_mark: .byte $53, $54, $4F, $50     ; "STOP"

.segment "VECTORS"
        .word   empty                   ; IRQ2 / BRK
        .word   empty                   ; IRQ1 (video)
        .word   empty                   ; timer
        .word   empty                   ; NMI
        .word   reset                   ; reset
