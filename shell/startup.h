#pragma once
// The start-up order and the main sequence that leads into the selector cycle.

// Each unit's own start-up, in the order that matters where a later one uses
// an earlier one's result: run time and XMS, country information and the
// mouse, the graphics desktop, Windows and disk-cache detection, the
// database, the utility unit (ORBANDEL.PAK, the start count, the work
// buffers), the file selector with the processor and the command-line words,
// and the card unit, which ends the program when no usable card is found.
void StartUnits();

// What the shell hands the folders beside it: the selector's list for the
// play loop, the pack and the cache flush, the module facts, the selector's
// graphics and the hooks that stop the engine before the program ends.
void LinkUnits();

// The main sequence up to the survey screen: the host title, the processor
// check, the settings, the engine's card resources, the old style, the
// display mode and the start words, the saved volume and separation.
void RunMainSequence();
