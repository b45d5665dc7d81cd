# Started with a display the extension's toolkit cannot open, while the host's own view works: the extension
# loads, says once that its window is unavailable, the user's command and the scripts go on, and the render
# API renders the view through the model's stack, which needs no window of the extension.
require_relative 'tool_helpers'

unavailable = -> { Hostsim.messages.grep(/window is unavailable/) }
check_equal(1, unavailable.call.size, "the report at start-up: #{Hostsim.messages}")

model = open_with_stack(stack_bytes)
view = model.active_view
check(LimnexEx.applyEffect, 'the command')
ticks(5)
check(model.tools.active_tool, 'the tool is on without its window')
LimnexEx.applyEffect
ticks(3)
check_equal(1, unavailable.call.size, 'reported once only')

ENV['TMPDIR'] = Dir.mktmpdir
check(LimnexEx.initAPI('tests', nil), 'initAPI')
out = File.join(Dir.mktmpdir, 'render.png')
calls = []
size = [320, 320 * view.vpheight / view.vpwidth]
started = LimnexEx.renderFrameStart(out, { 'resolution' => size }, proc { |p, d| calls << [p, d]; true }, :t)
check_equal(true, started, 'the render started')
check(Hostsim.run_until(20) { calls.any? { |p, _| p >= 1.0 || p < 0.0 } }, "no end of the render: #{calls}")
check_equal([1.0, :t], calls.last, 'the render succeeded')
check_equal(size, Hostsim::Native.read_png(out)[0, 2], 'the written image')
puts 'no_display ok'
