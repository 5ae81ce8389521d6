#pragma once
// Requests from the host front end that the program looks at. Closing the
// window asks the program to end the way the user's own quit key would; the
// shell polls HostCloseRequested in its loops. (The front end's side is
// pc::HostRequestClose, in front_end.h.)
bool HostCloseRequested();
// The program has seen the request and handled it (or chose to carry on).
void HostClearCloseRequest();
