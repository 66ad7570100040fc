; Plays the example frames on the C64 text screen with framepoke's speedcode:
; frame 0 is copied to the screen once, then each routine turns the frame on
; screen into the next one, storing only the bytes that differ.
;
; In this directory:
;
;   framepoke -l SCREEN -o frames.asm frame0.bin frame1.bin frame2.bin frame3.bin frame0.bin
;   acme -f cbm -o player.prg player.asm
;
; then load player.prg on a C64 (or in an emulator) and RUN it.

SCREEN     = $0400         ; the label framepoke's stores are relative to
COLOUR_RAM = $d800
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
        ; 1000 screen cells as four blocks of 250
        ldx #0
fill:
        lda #1             ; white
        sta COLOUR_RAM,x
        sta COLOUR_RAM+250,x
        sta COLOUR_RAM+500,x
        sta COLOUR_RAM+750,x
        lda frame0,x
        sta SCREEN,x
        lda frame0+250,x
        sta SCREEN+250,x
        lda frame0+500,x
        sta SCREEN+500,x
        lda frame0+750,x
        sta SCREEN+750,x
        inx
        cpx #250
        bne fill

play:
        jsr wait
        jsr frame0_bin_to_frame1_bin
        jsr wait
        jsr frame1_bin_to_frame2_bin
        jsr wait
        jsr frame2_bin_to_frame3_bin
        jsr wait
        jsr frame3_bin_to_frame0_bin
        jmp play

; Waits STEP_DELAY video frames and returns when the beam has just left the
; text area, so that a routine's stores never show half done.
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

frame0:
        !binary "frame0.bin"

        !source "frames.asm"
