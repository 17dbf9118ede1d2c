#pragma once

#include "inspectfile.h"

class ByteWindow;

// The structure of a JPEG file read through `bytes`: segments from SOI to
// EOI, each scan's data searched no further than its blocks can reach.
FileLayout inspect_jpeg(ByteWindow& bytes);
