; A tiny test game for the multi-game image tests: it sets the background
; colour given by COLOR (a 9-bit GRB value) and waits forever. 8 KiB, plain
; form, reset vector $E000.

        .setcpu "huc6280"

.ifndef COLOR
COLOR = $01C0
.endif

.segment "CODE"
reset:
        sei
        csh
        cld
        ldx     #$FF
        txs
        lda     #$FF
        tam     #%00000001              ; MPR0: I/O
        lda     #$F8
        tam     #%00000010              ; MPR1: work RAM
        lda     #$07
        sta     $1402                   ; no interrupts
        stz     $0C01
        stz     $0402                   ; VCE colour 0
        stz     $0403
        lda     #<COLOR
        sta     $0404
        lda     #>COLOR
        sta     $0405
forever:
        bra     forever
empty:
        rti

.segment "VECTORS"
        .word   empty                   ; IRQ2 / BRK
        .word   empty                   ; IRQ1 (video)
        .word   empty                   ; timer
        .word   empty                   ; NMI
        .word   reset                   ; reset
