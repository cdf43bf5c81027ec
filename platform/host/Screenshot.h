// Screenshots of a window as 8-bit RGB PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace tvx::host {

// The window's pixels as RGB bytes, row by row, converted with its visual: true colour through
// the channel masks, 8-bit pseudo colour through its colormap. Answers false with a reason when
// the window cannot be read (not viewable, not wholly on its screen, an unknown visual).
bool read_window_rgb(Display* display, Window window, int& width, int& height, std::vector<uint8_t>& rgb,
                     std::string& error);

// Writes RGB rows to a PNG file.
bool write_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error);

// Both, for the host's --screenshot and its script's `shot`.
bool write_window_png(Display* display, Window window, const std::string& path, std::string& error);

}  // namespace tvx::host
