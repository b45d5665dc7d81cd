# A layer's sliders on the screen at the scale factor the run was given (GDK_SCALE): the parts of one slider,
# measured in screen pixels, are printed for the test to compare between scale factors.
require_relative 'window_helpers'

open_with_stack(stack_bytes)
run_done('the stored stack') { LimnexEx.applyEffect }
# At the top left a scale-2 window shows as much of itself as the screen holds.
LimnexWindow.place(0, 0)
panel_of(LimnexWindow.rows[0], 'Radius')
settle
slider = LimnexWindow.slider_parts('Radius')
check_equal(3, slider['parts'].size, "the runs of the slider's arrows and thumb: #{slider.inspect}")
scale = ENV.fetch('GDK_SCALE', '1')
check(LimnexWindow.capture(artefact("sliders-scale-#{scale}.png")), 'the capture of the window')
puts "slider: #{(slider['size'] + slider['parts'].flatten).join(' ')}"
puts 'sliders ok'
