# The layer-stack window in the stand-in host, through the real loader and module: the tool shows it with
# the model's stack; adding, editing, hiding and moving layers change the stack and the processed view;
# the gauge follows a run, during which only Stop and Help can be used; the stack is kept with the model.
require_relative 'window_helpers'

model = open_with_stack(stack_bytes)
check(!LimnexWindow.shown?, 'the window is hidden before the tool is chosen')
base = run_done('the stored stack') do
  LimnexEx.applyEffect
  check(LimnexWindow.shown?, 'applyEffect shows the window')
end
rows = LimnexWindow.rows
check_equal(1, rows.size, "the rows of the stored stack #{rows.inspect}")
first = rows[0]
# A redraw of the view runs the (cached) stack again, so the gauge is read once a run has ended. Its bar is
# read from the screen, where the rounded ends leave a pixel or two.
full = Hostsim.run_until(10) { Sketchup.hostsim_status_text == 'Done' && LimnexWindow.gauge >= 97 }
check(full, "the gauge shows #{LimnexWindow.gauge} after a finished run")
idle = LimnexWindow.enabled_tools
check(idle.include?('Add effect') && idle.include?('Update') && !idle.include?('Stop'),
      "the tools enabled while nothing runs: #{idle.inspect}")

# A blur after the selected layer, chosen in the effect dialog.
LimnexWindow.select(first)
LimnexWindow.answer_effect('Filters', 'Blur')
blurred = run_done('adding a blur') { check(LimnexWindow.press('Add effect'), 'Add effect is enabled') }
check_equal(['Effect'], LimnexWindow.dialogs, 'the dialogs shown')
check_equal([first, 'Blur'], LimnexWindow.rows, 'the rows with the blur')
check(difference(base, blurred) > 0.05, "the blur changes only #{difference(base, blurred)} of the view")

# A larger blur, typed into the selected layer's panel.
size = LimnexWindow.field('Size')
wider = run_done('a larger blur') { LimnexWindow.enter('Size', '12') }
check(LimnexWindow.field('Size').start_with?('12'), "the size field shows #{LimnexWindow.field('Size')} after #{size}")
check(difference(blurred, wider) > 0.05, "a larger blur changes only #{difference(blurred, wider)} of the view")

# Hiding the blur gives back the stored stack's picture; showing it again the blurred one.
hidden = run_done('hiding the blur') { LimnexWindow.toggle_visibility('Blur') }
check_equal(0.0, difference(base, hidden), 'the share of the view that a hidden blur changes')
shown = run_done('showing the blur') { LimnexWindow.toggle_visibility('Blur') }
check_equal(0.0, difference(wider, shown), 'the share of the view that differs once the blur is back')

# The blur moved before the vignette.
LimnexWindow.select('Blur')
moved = run_done('moving the blur up') { check(LimnexWindow.press('Move selected effect up'), 'Move up is enabled') }
check_equal(['Blur', first], LimnexWindow.rows, 'the rows after moving the blur up')
check(difference(wider, moved) > 0.01, "moving the blur changes only #{difference(wider, moved)} of the view")
LimnexWindow.capture(artefact('window-after-edits.png'))

# A sketch takes many steps: while it runs the gauge moves and only Stop and Help can be used.
LimnexWindow.answer_effect('Filters', 'Sketch')
Sketchup.status_text = ''
check(LimnexWindow.press('Add effect'), 'Add effect is enabled')
under_way = Hostsim.run_until(30) do
  percent = Sketchup.hostsim_status_text.to_s[/(\d+)%/, 1]
  percent && percent.to_i.between?(5, 90)
end
check(under_way, "the sketch run is not under way: #{Sketchup.hostsim_status_text.inspect}")
gauge = LimnexWindow.gauge
check(gauge.between?(1, 99), "the gauge shows #{gauge} during the run")
check_equal(['Open online documentation', 'Stop'], LimnexWindow.enabled_tools.sort, 'the tools enabled during the run')
LimnexWindow.capture(artefact('window-while-processing.png'))
check(LimnexWindow.press('Stop'), 'Stop is enabled')
check(Hostsim.run_until(10) { !LimnexWindow.enabled_tools.include?('Stop') }, 'Stop ends the run')
stacked = LimnexWindow.rows

# Leaving the tool hides the window; choosing it again shows the same stack. Closing the window only hides
# it, and the tool then leaves it hidden when it is left.
LimnexEx.applyEffect
check(!LimnexWindow.shown?, 'leaving the tool hides the window')
LimnexEx.applyEffect
check(LimnexWindow.shown?, 'choosing the tool again shows the window')
check_equal(stacked, LimnexWindow.rows, 'the rows when the tool is chosen again')
LimnexWindow.close
check(!LimnexWindow.shown?, 'closing hides the window')
LimnexEx.applyEffect
LimnexEx.applyEffect
check(LimnexWindow.shown?, 'the tool shows a closed window again')

# Saved and opened again, the model brings its stack back to a new window.
reopen(model, File.join(Dir.mktmpdir, 'edited.json'))
LimnexEx.applyEffect
check(LimnexWindow.shown?, 'the reopened model shows its window')
check_equal(stacked, LimnexWindow.rows, 'the rows of the saved stack')
puts 'window ok'
