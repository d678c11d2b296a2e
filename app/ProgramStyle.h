// The application's style: the desktop's own (or the one asked for with
// -style), with the pictures of two buttons made when first drawn.
#pragma once

// Puts the style in place once, before the first window is made.
void InstallProgramStyle();
