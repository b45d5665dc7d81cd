# The window driver itself on the real window: a capture of a window that reaches past the screen's edge,
# a file dialog worked while it is on the screen, and a message box answered with its own button.
require_relative 'window_helpers'

open_with_stack(stack_bytes)
run_done('the stored stack') { LimnexEx.applyEffect }

# Dragged so far that only 120 x 100 pixels of it are left on the 1920 x 1200 screen.
LimnexWindow.place(1800, 1100)
edge = artefact('past-the-edge.png')
check(LimnexWindow.capture(edge), 'the capture of a window past the edge')
check_equal([120, 100], Hostsim::Native.read_png(edge)[0, 2], 'the part of the window on the screen')
LimnexWindow.place(100, 100)

# The project saved through the file dialog as it is on the screen.
project = File.join(Dir.mktmpdir, 'driven.lmx')
LimnexWindow.answer_dialog do
  proc do
    LimnexDialog.path = project
    check(LimnexDialog.capture(artefact('file-dialog.png')), 'the capture of the file dialog')
    LimnexDialog.press('Save')
  end
end
check(LimnexWindow.press('Save project'), 'Save project is enabled')
no_failures('the file dialog')
check(File.size?(project), 'the project saved through the file dialog')

# A new project asks first; the box on the screen is answered with its Yes.
message = nil
LimnexWindow.answer_dialog do
  proc do
    message = LimnexDialog.message
    check(LimnexDialog.capture(artefact('message-box.png')), 'the capture of the message box')
    LimnexDialog.press('Yes')
  end
end
check(LimnexWindow.press('New project'), 'New project is enabled')
no_failures('the message box')
check_equal('Do you really want to remove all the effects?', message, 'the question')
check_equal([], LimnexWindow.rows, 'the rows of a new project')
check_equal(['', 'Warning'], LimnexWindow.dialogs, 'the dialogs, each answered once')
puts 'driver ok'
