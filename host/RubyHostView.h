#pragma once

// Installs the engine's view of the host: GL read-back of the current context, and the view's size, its
// rendering at other sizes, scenes, styles and display options through the host's Ruby API.
void installRubyHostView();
