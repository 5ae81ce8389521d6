#pragma once
// Requests from the host front end that the program looks at. Closing the
// window asks the program to end the way the user's own quit key would; the
// shell polls HostCloseRequested in its loops.
namespace pc {
// Front end side (any thread): the user closed the window. Wakes a waiting foreground.
void HostRequestClose();
}  // namespace pc

bool HostCloseRequested();
// The program has seen the request and handled it (or chose to carry on).
void HostClearCloseRequest();
