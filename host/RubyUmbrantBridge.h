#pragma once

// Installs the bridge through which the ambient-occlusion layer reaches the sibling extension.
void installRubyUmbrantBridge();
