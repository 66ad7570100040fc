; Plays the example frames on the C64 with framepoke's speedcode: the first
; screen and colour frames are copied into place once, then each step's two
; routines turn the text screen ($0400) and the colour RAM ($d800) into the
; next frame, storing only the bytes that differ.
;
; Built by the Makefile here (make -C examples), which runs
;
;   framepoke -l SCREEN -o screen.asm screen0.bin screen1.bin screen2.bin screen3.bin screen0.bin
;   framepoke -l COLOUR -o colour.asm colour0.bin colour1.bin colour2.bin colour3.bin colour0.bin
;   framepoke-play --define=SCREEN=0x0400 --define=COLOUR=0xd800 --limit=0xd000 \
;                  --org=0x1000 --map=play.map -o play.asm screen.asm colour.asm
;   acme -f cbm -o player.prg player.asm
;
; play.asm holds the player, its tables and the routines, and defines SCREEN
; and COLOUR; jsr play runs one step, screen routine k and colour routine k.
;
; then load player.prg on a C64 (or in an emulator) and RUN it. The routine
; labels come from the frame files' names, so the two runs' files must not
; share names: screen0.bin gives screen0_bin_to_screen1_bin, colour0.bin
; colour0_bin_to_colour1_bin.

BORDER     = $d020
BACKGROUND = $d021
RASTER     = $d012
STEP_DELAY = 15            ; video frames per animation step

        * = $0801
        ; BASIC line: 10 SYS 2061
        !word basic_end
        !word 10
        !byte $9e
        !pet "2061"
        !byte 0
basic_end:
        !word 0

start:
        !if start != 2061 { !error "the SYS line must name start" }
        lda #0
        sta BORDER
        sta BACKGROUND
        ; 1000 cells as four blocks of 250
        ldx #0
fill:
        lda colour0,x
        sta COLOUR,x
        lda colour0+250,x
        sta COLOUR+250,x
        lda colour0+500,x
        sta COLOUR+500,x
        lda colour0+750,x
        sta COLOUR+750,x
        lda screen0,x
        sta SCREEN,x
        lda screen0+250,x
        sta SCREEN+250,x
        lda screen0+500,x
        sta SCREEN+500,x
        lda screen0+750,x
        sta SCREEN+750,x
        inx
        cpx #250
        bne fill

        jsr play_init
next_step:
        jsr wait
        jsr play
        jmp next_step

; Waits STEP_DELAY video frames and returns when the beam has just left the
; text area, so that a step's stores never show half done.
wait:
        ldy #STEP_DELAY
wait_line:
        lda RASTER
        cmp #251
        bne wait_line
wait_leave:
        lda RASTER
        cmp #251
        beq wait_leave
        dey
        bne wait_line
        rts

        !source "play.asm"      ; at $1000, where it places itself

screen0:
        !binary "screen0.bin"
colour0:
        !binary "colour0.bin"
