#pragma once
// The authors pictures (Alt+O in the selector), each until a key: the
// ray-traced picture of ORBANDEL.PAK faded in, then the maker's emblem of
// DESIGN.PAK with the maker's name below it. On 1024x768 when the video card
// has 1 MiB of memory, else on 800x600. The screen is left dark in graphics.
void ShowAuthors();
