# The tool draws the processed view: an inverting stack over the model, with the host's GL state as the
# tool found it.
require_relative 'tool_helpers'

open_with_stack(stack_bytes)
reference = Hostsim.capture_frame
LimnexEx.applyEffect
check(Hostsim.run_until(10) { Sketchup.hostsim_status_text == 'Done' }, "the run did not finish: #{Sketchup.hostsim_status_text}")
frame = Hostsim.capture_frame
# The host's line drawn before the read-back is part of the picture; everything else is inverted.
share = inverted_share(reference[:color], frame[:color])
check(share > 0.995, "only #{share} of the view is inverted")
# The state after the tool's draw is the state before it, and nothing stays behind for later frames.
frame[:gl_before].each_key do |name|
  check_equal(frame[:gl_before][name], frame[:gl_after][name], "GL state #{name} after the tool's draw")
  check_equal(reference[:gl_before][name], frame[:gl_before][name], "GL state #{name} in a later frame")
end

LimnexEx.applyEffect
frame = Hostsim.capture_frame
check(inverted_share(reference[:color], frame[:color]) < 0.1, 'the view is not the host\'s own once the tool is off')
puts 'tool_view ok'
