/*
 * Defines the shell's single state and link table, with their declared defaults.
 */
#include "shell/shell.h"

ShellState shell;
ShellLinks shell_links;
