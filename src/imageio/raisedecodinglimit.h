#pragma once

// Raises Qt's guard on decoding (128 MB unless told otherwise) to what the
// largest picture the program opens takes, at up to 8 bytes per pixel
// (16-bit-per-channel formats). It holds for every image Qt decodes in the
// process, also those it decodes itself (a clipboard's image): call it once
// at start, before any of them. The loader calls it too, for programs that
// start otherwise.
void raise_decoding_limit();
