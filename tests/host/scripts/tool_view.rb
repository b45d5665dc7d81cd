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

# The first depth read of the process wrote what read-backs depend on to the log, once: the sizes, the
# framebuffer bindings and the pack state as the tool's draw left it.
lines = extension_log.lines.map(&:chomp)
starts = lines.each_index.select { |i| lines[i].start_with?('createViewportDepth') }
check_equal(1, starts.size, "one read-back report in the log:\n#{lines.join("\n")}")
names = %w[getScreenSizeGL getScreenSize GL_DRAW_FRAMEBUFFER_BINDING GL_READ_FRAMEBUFFER_BINDING
           GL_PACK_SWAP_BYTES GL_PACK_LSB_FIRST GL_PACK_ROW_LENGTH GL_PACK_IMAGE_HEIGHT GL_PACK_SKIP_ROWS
           GL_PACK_SKIP_PIXELS GL_PACK_SKIP_IMAGES GL_PACK_ALIGNMENT GL_READ_BUFFER]
report = lines[starts[0] + 1, names.size]
check_equal(names, report.map { |line| line.split(' ').first }, 'the report\'s lines')
check(report[0] =~ /\AgetScreenSizeGL [1-9]\d*x[1-9]\d*\z/, "the GL size: #{report[0]}")
check(report[1] =~ /\AgetScreenSize [1-9]\d*x[1-9]\d*\z/, "the view's size: #{report[1]}")
check(report.drop(2).all? { |line| line =~ /\A\w+ -?\d+\z/ }, "the GL values: #{report}")

LimnexEx.applyEffect
frame = Hostsim.capture_frame
check(inverted_share(reference[:color], frame[:color]) < 0.1, 'the view is not the host\'s own once the tool is off')
puts 'tool_view ok'
