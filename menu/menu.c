/* Multi-game menu for a PC Engine / TurboGrafx-16 flash card.
 *
 * The image builder puts a table of 32-byte entries at image offset 0x1800,
 * which this program sees at $F800 (bank 0 at $E000). An entry whose first
 * byte is 0xFF ends the table; there are at most 63 entries. Bytes 5..30 of
 * an entry hold the game's name padded with spaces, byte 1 its 128 KiB unit
 * number (see unit_for_card below). The menu lists the names, moves a cursor
 * with the joypad and starts the chosen game with RUN or button I.
 *
 * Built twice: without MENU_TGX for PC Engine output, with MENU_TGX for
 * TurboGrafx-16 output (see docs/menu.md).
 */
#include <conio.h>
#include <joystick.h>
#include <pce.h>

#define TABLE ((const unsigned char *)0xF800)
#define ENTRY_SIZE 32
#define MAX_ENTRIES 63
#define NAME_OFFSET 5
#define NAME_LENGTH 26

#define LIST_TOP 4      /* first screen row of the list */
#define LIST_ROWS 20    /* rows of the list shown at a time */

#define REPEAT_DELAY 20 /* frames a direction is held before it repeats */
#define REPEAT_RATE 5   /* frames between repeated steps */

/* Writes the unlock sequence, sets the card's window to `unit` and run mode,
 * then jumps through the game's reset vector; never returns (start.s). */
extern void __fastcall__ start_game(unsigned char unit);

static unsigned char count;
static unsigned char selected;
static unsigned char top;

#ifdef MENU_TGX
static const char region[] = "TURBOGRAFX-16";
#else
static const char region[] = "PC ENGINE";
#endif

/* The value the CPU writes to the window register. On a PC Engine the CPU
 * sees the table as built: byte 1 is the unit number bit-reversed, so it is
 * reversed back. A TurboGrafx-16 image is stored bit-reversed and the console
 * reverses the data lines, so the CPU sees the same byte 1; the card, though,
 * receives every written byte bit-reversed as well, so writing byte 1 as it
 * reads makes the card receive the plain unit number. */
static unsigned char unit_for_card(unsigned char b)
{
#ifdef MENU_TGX
    return b;
#else
    unsigned char r = 0;
    unsigned char i;
    for (i = 0; i < 8; ++i) {
        r = (unsigned char)((r << 1) | (b & 1));
        b >>= 1;
    }
    return r;
#endif
}

static void draw_row(unsigned char index)
{
    const unsigned char *entry = TABLE + (unsigned)index * ENTRY_SIZE;
    unsigned char i;
    unsigned char c;
    unsigned char number = (unsigned char)(index + 1);

    gotoxy(1, LIST_TOP + index - top);

    cputc(index == selected ? '>' : ' ');
    cputc(' ');
    cputc(number >= 10 ? (char)('0' + number / 10) : ' ');
    cputc((char)('0' + number % 10));
    cputc(' ');
    for (i = 0; i < NAME_LENGTH; ++i) {
        c = entry[NAME_OFFSET + i];
        if (c < 0x20 || c > 0x7E) {
            c = (c == 0) ? ' ' : '?';
        }
        cputc((char)c);
    }
    cputc(' ');

}

static void draw_list(void)
{
    unsigned char row;
    for (row = 0; row < LIST_ROWS; ++row) {
        if (top + row < count) {
            draw_row((unsigned char)(top + row));
        } else {
            cclearxy(0, LIST_TOP + row, 40);
        }
    }
}

static void draw_frame(void)
{
    clrscr();
    gotoxy(1, 1);
    cputs("MULTI-GAME MENU - ");
    cputs(region);
    if (count == 0) {
        gotoxy(1, LIST_TOP);
        cputs("NO GAMES ON THIS CARD");
        return;
    }
    gotoxy(1, LIST_TOP + LIST_ROWS + 1);
    cputs("UP/DOWN: CHOOSE   RUN OR I: START");
}

/* Moves the selected by one step; redraws only what changed. */
static void move(signed char step)
{
    unsigned char old = selected;
    if (step < 0) {
        if (selected == 0) {
            return;
        }
        --selected;
    } else {
        if (selected + 1 >= count) {
            return;
        }
        ++selected;
    }
    if (selected < top) {
        top = selected;
        draw_list();
    } else if (selected >= top + LIST_ROWS) {
        top = (unsigned char)(selected - LIST_ROWS + 1);
        draw_list();
    } else {
        draw_row(old);
        draw_row(selected);
    }
}

void main(void)
{
    unsigned char pad;
    unsigned char last = 0;
    unsigned char held = 0;

    while (count < MAX_ENTRIES && TABLE[(unsigned)count * ENTRY_SIZE] != 0xFF) {
        ++count;
    }

    joy_install(joy_static_stddrv);
    bgcolor(COLOR_BLUE);
    bordercolor(COLOR_BLUE);
    textcolor(COLOR_WHITE);
    draw_frame();
    draw_list();

    for (;;) {
        waitvsync();
        pad = joy_read(JOY_1);
        if (count != 0 && (pad & (JOY_RUN_MASK | JOY_BTN_I_MASK))
            && !(last & (JOY_RUN_MASK | JOY_BTN_I_MASK))) {
            start_game(unit_for_card(TABLE[(unsigned)selected * ENTRY_SIZE + 1]));
        }
        if (pad & (JOY_UP_MASK | JOY_DOWN_MASK)) {
            if ((pad & (JOY_UP_MASK | JOY_DOWN_MASK)) != (last & (JOY_UP_MASK | JOY_DOWN_MASK))) {
                held = 0;
            }
            if (held == 0 || (held >= REPEAT_DELAY && (held - REPEAT_DELAY) % REPEAT_RATE == 0)) {
                move((pad & JOY_UP_MASK) ? -1 : 1);
            }
            if (held < 255) {
                ++held;
            }
            if (held == 255) {
                held = REPEAT_DELAY;
            }
        } else {
            held = 0;
        }
        last = pad;
    }
}
