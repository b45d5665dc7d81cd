# The render API: a render through the stack to an image file with progress, its outcome reported to the
# caller, and the TypeErrors of bad arguments.
require_relative 'tool_helpers'

model = open_with_stack(stack_bytes)
view = model.active_view
dir = Dir.mktmpdir
# Renders of the view at another size go through TMPDIR; a folder of our own shows only ours.
ENV['TMPDIR'] = Dir.mktmpdir
check(LimnexEx.initAPI('tests', nil), 'initAPI')

# Runs a render and returns the [progress, data] pairs the callback got until its last call.
def render(path, options, answer: true)
  calls = []
  started = LimnexEx.renderFrameStart(path, options, proc { |p, d| calls << [p, d]; answer }, :token)
  check_equal(true, started, "start #{path}")
  check(Hostsim.run_until(20) { calls.any? { |p, _| p >= 1.0 || p < 0.0 } }, "no end of the render: #{calls}")
  Hostsim.run(0.3)
  calls
end

def callbacks = LimnexEx.class_variable_get(:@@BatchCallbacks)

out = File.join(dir, 'render.png')
calls = render(out, { 'resolution' => [640, 400], 'quality' => 'ignored' })
check_equal([1.0, :token], calls.last, 'the last call reports success')
check(calls[0..-2].all? { |p, d| p >= 0.0 && p < 1.0 && d == :token }, "progress before the end: #{calls}")
check(calls.map(&:first) == calls.map(&:first).sort, "progress never falls: #{calls}")
check_equal([], callbacks, 'the callbacks are released')

picture = Hostsim::Native.read_png(out)
# The width asked for, the height from the view's aspect.
check_equal([640, 640 * view.vpheight / view.vpwidth], picture[0, 2], 'the size of the written image')
reference = File.join(dir, 'reference.png')
check(view.write_image(reference, 640, picture[1], true), 'the host renders the view')
expected = Hostsim::Native.read_png(reference)
pixels = ->(p) { p[3].unpack('C*').each_slice(p[2]).map { |px| px[0, 3] } }
share = inverted_share(pixels.call(expected), pixels.call(picture))
check(share > 0.999, "only #{share} of the written image is the inverted view")
check_equal([], Dir.glob(File.join(Dir.tmpdir, 'limnex-view-*')), 'renderings of the view left behind')

# A request made while the tool has announced a start of its own, or is already running it, still runs.
# (On a loaded machine the announced state can pass between two looks, so any state of the tool's own
# run counts.)
LimnexEx.applyEffect if model.tools.active_tool
LimnexEx.applyEffect
check(model.tools.active_tool, 'the tool is on')
Sketchup.status_text = ''
announced = (1..300).any? do
  Hostsim.iterate(0.01)
  Sketchup.hostsim_status_text.to_s.start_with?('Processing: ')
end
check(announced, 'no announced start')
calls = render(File.join(dir, 'announced.png'), { 'resolution' => [320, 200] })
check_equal(1.0, calls.last[0], 'a request over an announced start')

# A link at the output's name is replaced by the image; the file it pointed to is left alone, and no
# temporary file stays behind.
victim = File.join(dir, 'victim.txt')
File.write(victim, 'not an image')
linked = File.join(dir, 'linked.png')
File.symlink(victim, linked)
calls = render(linked, { 'resolution' => [320, 200] })
check_equal(1.0, calls.last[0], 'a render over a link')
check(!File.symlink?(linked) && File.file?(linked), 'the link was not replaced by the image')
check_equal([320, 320 * view.vpheight / view.vpwidth], Hostsim::Native.read_png(linked)[0, 2], 'the image')
check_equal('not an image', File.read(victim), 'the target of the link')
folder = File.join(dir, 'folder.png')
Dir.mkdir(folder)
calls = render(folder, { 'resolution' => [320, 200] })
check_equal(-1.0, calls.last[0], 'a folder at the name')
check(File.directory?(folder), 'the folder at the name')
check_equal(%w[announced.png folder.png linked.png reference.png render.png victim.txt], Dir.children(dir).sort,
            'files in the output folder')

# An image that cannot be written ends in a reported failure, and the callbacks are released too.
calls = render(File.join(dir, 'no such folder', 'x.png'), { 'resolution' => [320, 200] })
check_equal([-1.0, :token], calls.last, 'an unwritable file is a failure')
check_equal([], callbacks, 'released after a failure')

# A render stopped before its first step writes nothing and hears of the failure.
calls = []
LimnexEx.renderFrameStart(File.join(dir, 'stopped.png'), { 'resolution' => [320, 200] }, proc { |p, d| calls << p; true }, nil)
check_equal(true, LimnexEx.renderFrameStop(nil), 'stop')
check(Hostsim.run_until(20) { calls.last == -1.0 }, "a stopped render is a failure: #{calls}")
check(!File.exist?(File.join(dir, 'stopped.png')), 'a stopped render wrote its file')

[nil, {}, { 'quality' => 1 }, { 'resolution' => [63, 400] }, { 'resolution' => [640, 16_001] }].each do |options|
  check_equal(false, LimnexEx.renderFrameStart(out, options, proc { true }, nil), "options #{options.inspect}")
end
check_equal([], callbacks, 'nothing registered without a resolution it can make')

[[5, { 'resolution' => [64, 64] }, 'Expected string for filename'],
 [out, { 'resolution' => 5 }, 'resolution: Wrong type, expected array'],
 [out, { 'resolution' => [1, 2, 3] }, 'resolution: Wrong number of elements, expected 2'],
 [out, { 'resolution' => [640.0, 400.0] }, 'resolution: Wrong type, expected int'],
 [out, { 'resolution' => [640, 2**40] }, 'resolution: Wrong type, expected int'],
 [out, { resolution: [640, 400] }, 'no implicit conversion of Symbol into String']].each do |file, options, message|
  begin
    LimnexEx.renderFrameStart(file, options, proc { true }, nil)
    check(false, "no TypeError for #{options.inspect}")
  rescue TypeError => e
    check_equal(message, e.message, "the TypeError for #{file.inspect} #{options.inspect}")
  end
end
check_equal([true, true, true], [LimnexEx.renderFramePause(nil), LimnexEx.renderFrameResume(nil),
                                 LimnexEx.renderFrameStop(nil)], 'pause, resume and stop')

# A stack of several steps: progress rises before the end; a second request replaces the first, which
# hears of its failure at once; a model closed during a request ends it as a failure.
Sketchup.file_new
model = open_with_stack(File.binread(ENV.fetch('LIMNEX_STACK_FILE_2')))
first = []
second = []
LimnexEx.renderFrameStart(File.join(dir, 'first.png'), { 'resolution' => [320, 240] }, proc { |p, _| first << p; true }, nil)
LimnexEx.renderFrameStart(File.join(dir, 'second.png'), { 'resolution' => [320, 240] }, proc { |p, _| second << p; true }, nil)
check_equal([-1.0], first, 'the replaced request')
check(Hostsim.run_until(30) { second.last == 1.0 || second.last == -1.0 }, "no end of the second render: #{second}")
check_equal(1.0, second.last, 'the second render')
# Several steps may fit in one redraw, so one report before the end is all a quick machine gives.
check(second.size >= 2 && second[0..-2].all? { |p| p < 1.0 } && second == second.sort, "progress: #{second}")
check(File.exist?(File.join(dir, 'second.png')), 'the second file')
check_equal([], callbacks, 'released')

# Resizing the view during a render changes the size it renders at: the run stops and fails.
resized = []
LimnexEx.renderFrameStart(File.join(dir, 'resized.png'), { 'resolution' => [320, 240] }, proc { |p, _| resized << p; true }, nil)
check(Hostsim.run_until(10) { resized.any? { |p| p > 0.0 } }, "no progress before the resize: #{resized}")
Hostsim.view_size = [700, 600]
check(Hostsim.run_until(10) { resized.last == -1.0 }, "a resized render: #{resized}")
check_equal([], callbacks, 'released after the resize')

# A request whose model object goes because another model became active hears of it once the registry
# holds the new model; its callback may call back into the extension.
switched = []
answer = proc do |p, _|
  LimnexEx.onTimer if p.negative?
  switched << p
  true
end
LimnexEx.renderFrameStart(File.join(dir, 'switched.png'), { 'resolution' => [320, 240] }, answer, nil)
Sketchup.file_new
fresh = Sketchup.active_model
check(Hostsim.run_until(20) { switched.last == -1.0 }, "a request whose model was switched: #{switched}")
Hostsim.run(0.3)
check_equal([fresh], LimnexEx.observed_models, 'the registry after a callback that called back in')
check_equal([], callbacks, 'released with the switched model')
model = open_with_stack(File.binread(ENV.fetch('LIMNEX_STACK_FILE_2')))

closed = []
LimnexEx.renderFrameStart(File.join(dir, 'closed.png'), { 'resolution' => [320, 240] }, proc { |p, _| closed << p; true }, nil)
model.close
check(Hostsim.run_until(20) { closed.last == -1.0 }, "a request whose model was closed: #{closed}")
check_equal([], callbacks, 'released with the model')
puts 'render_api ok'
