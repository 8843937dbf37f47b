// Mapped book files read while another program cuts them. A page of a mapping past the new end
// of its file can no longer be read: the process would be killed. The pages of a guarded mapping
// are instead replaced by zeros where that happens, and the mapping is marked cut, so that the
// reader can tell what it read was not the file and read it again.
#pragma once

#include <cstddef>

// Guards size bytes from data; a handle for the calls below, or -1 when no more mappings can be
// guarded (the caller then does not map the file).
int guardMapping(const char* data, size_t size);
// Ends the guard before the mapping goes.
void unguardMapping(int handle);
// Whether a page of the mapping was found cut since it was guarded.
bool mappingCut(int handle);
