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
  # Released, the callback can be called no more.
  wait_for("the callback of #{path} is released") { callbacks.empty? }
  calls
end

def callbacks = LimnexEx.class_variable_get(:@@BatchCallbacks)

# Sizes in the view's proportions.
wide = [640, 640 * view.vpheight / view.vpwidth]
small = [320, 320 * view.vpheight / view.vpwidth]

out = File.join(dir, 'render.png')
calls = render(out, { 'resolution' => wide, 'quality' => 'ignored' })
check_equal([1.0, :token], calls.last, 'the last call reports success')
check(calls[0..-2].all? { |p, d| p >= 0.0 && p < 1.0 && d == :token }, "progress before the end: #{calls}")
check(calls.map(&:first) == calls.map(&:first).sort, "progress never falls: #{calls}")
check_equal([], callbacks, 'the callbacks are released')

picture = Hostsim::Native.read_png(out)
check_equal(wide, picture[0, 2], 'the size of the written image')
reference = File.join(dir, 'reference.png')
check(view.write_image(reference, 640, picture[1], true), 'the host renders the view')
expected = Hostsim::Native.read_png(reference)
pixels = ->(p) { p[3].unpack('C*').each_slice(p[2]).map { |px| px[0, 3] } }
share = inverted_share(pixels.call(expected), pixels.call(picture))
check(share > 0.999, "only #{share} of the written image is the inverted view")
check_equal([], Dir.glob(File.join(Dir.tmpdir, 'limnex-view-*')), 'renderings of the view left behind')

# The end is reported once the run has written the image, not on the extension's next periodic tick.
periodic = UI.hostsim_timers.values.select(&:repeat)
periodic.each { |t| t.due = Hostsim.clock + 3600 }
calls = render(File.join(Dir.mktmpdir, 'untimed.png'), { 'resolution' => small })
periodic.each { |t| t.due = Hostsim.clock }
check_equal([1.0, :token], calls.last, 'the end reported without the periodic tick')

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
calls = render(File.join(dir, 'announced.png'), { 'resolution' => small })
check_equal(1.0, calls.last[0], 'a request over an announced start')

# A link at the output's name is replaced by the image; the file it pointed to is left alone, and no
# temporary file stays behind.
victim = File.join(dir, 'victim.txt')
File.write(victim, 'not an image')
linked = File.join(dir, 'linked.png')
File.symlink(victim, linked)
calls = render(linked, { 'resolution' => small })
check_equal(1.0, calls.last[0], 'a render over a link')
check(!File.symlink?(linked) && File.file?(linked), 'the link was not replaced by the image')
check_equal(small, Hostsim::Native.read_png(linked)[0, 2], 'the image')
check_equal('not an image', File.read(victim), 'the target of the link')
folder = File.join(dir, 'folder.png')
Dir.mkdir(folder)
calls = render(folder, { 'resolution' => small })
check_equal(-1.0, calls.last[0], 'a folder at the name')
check(File.directory?(folder), 'the folder at the name')

# A read-only file is reported and kept; a private one is replaced and stays private; a FIFO is refused and
# stays; a name of 250 bytes is written (its temporary name must fit the folder too).
locked = File.join(dir, 'locked.png')
File.write(locked, 'read-only')
File.chmod(0o444, locked)
calls = render(locked, { 'resolution' => small })
check_equal(-1.0, calls.last[0], 'a read-only file at the name')
check_equal(['read-only', 0o444], [File.read(locked), File.stat(locked).mode & 0o7777], 'the read-only file')
check(extension_log.include?("Render request failed: Unable to save the image #{locked}: cannot replace #{locked}: " \
                             'the file is read-only'), "the reason in the log: #{extension_log}")
private = File.join(dir, 'private.png')
File.write(private, 'earlier')
File.chmod(0o600, private)
check_equal(1.0, render(private, { 'resolution' => small }).last[0], 'a private file at the name')
check_equal([small, 0o600], [Hostsim::Native.read_png(private)[0, 2], File.stat(private).mode & 0o7777],
            'the private file replaced, still private')
fifo = File.join(dir, 'fifo.png')
File.mkfifo(fifo)
check_equal(-1.0, render(fifo, { 'resolution' => small }).last[0], 'a FIFO at the name')
check(File.pipe?(fifo), 'the FIFO stays')
check(extension_log.include?("cannot replace #{fifo}: it is not a regular file"), "the FIFO is named: #{extension_log}")
long = "#{'l' * 246}.png"
check_equal(1.0, render(File.join(dir, long), { 'resolution' => small }).last[0], 'a name of 250 bytes')
check_equal(small, Hostsim::Native.read_png(File.join(dir, long))[0, 2], 'the image of the long name')
check_equal((%w[announced.png fifo.png folder.png linked.png locked.png private.png reference.png render.png
                victim.txt] + [long]).sort, Dir.children(dir).sort, 'files in the output folder')

# An image that cannot be written ends in a reported failure, and the callbacks are released too.
calls = render(File.join(dir, 'no such folder', 'x.png'), { 'resolution' => small })
check_equal([-1.0, :token], calls.last, 'an unwritable file is a failure')
check_equal([], callbacks, 'released after a failure')

# A render stopped before its first step writes nothing and hears of the failure.
calls = []
LimnexEx.renderFrameStart(File.join(dir, 'stopped.png'), { 'resolution' => small }, proc { |p, d| calls << p; true }, nil)
check_equal(true, LimnexEx.renderFrameStop(nil), 'stop')
check(Hostsim.run_until(20) { calls.last == -1.0 }, "a stopped render is a failure: #{calls}")
check(!File.exist?(File.join(dir, 'stopped.png')), 'a stopped render wrote its file')

[nil, {}, { 'quality' => 1 }, { 'resolution' => [63, 400] }, { 'resolution' => [640, 16_001] }].each do |options|
  check_equal(false, LimnexEx.renderFrameStart(out, options, proc { true }, nil), "options #{options.inspect}")
end
# A size the view's proportions cannot give is refused with the reason, never rendered at another size.
view_size = "#{view.vpwidth}x#{view.vpheight}"
[[[64, 64], 64 * view.vpheight / view.vpwidth], [[64, 16_000], 64 * view.vpheight / view.vpwidth],
 [[1000, 100], 1000 * view.vpheight / view.vpwidth]].each do |(w, h), fits|
  wrong = File.join(dir, "wrong-#{w}x#{h}.png")
  check_equal(false, LimnexEx.renderFrameStart(wrong, { 'resolution' => [w, h] }, proc { true }, nil), "#{w}x#{h}")
  reason = "Render request refused: an image #{w} pixels wide has the proportions of the #{view_size} view " \
           "only when it is #{fits} pixels high, not #{h}"
  check(extension_log.include?(reason), "the reason for #{w}x#{h}: #{extension_log}")
  check(!File.exist?(wrong), "a file for #{w}x#{h}")
end
check_equal([], callbacks, 'nothing registered without a resolution it can make')
# Odd sides in the view's proportions are written as asked.
odd = [321, (321.0 * view.vpheight / view.vpwidth).round]
calls = render(File.join(dir, 'odd.png'), { 'resolution' => odd })
check_equal(1.0, calls.last[0], 'an odd size')
check_equal(odd, Hostsim::Native.read_png(File.join(dir, 'odd.png'))[0, 2], 'the odd size written')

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
# Progress is reported on the timer's ticks while the run goes on. A quick machine ends the run before a
# tick of its own comes, so the first one is given here; several steps may fit in one redraw, so one report
# before the end is all such a machine gives.
UI.hostsim_timers.each_value { |t| t.due = Hostsim.clock if t.repeat }
UI.hostsim_run_timers
check(Hostsim.run_until(30) { second.last == 1.0 || second.last == -1.0 }, "no end of the second render: #{second}")
check_equal(1.0, second.last, 'the second render')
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
# The view is 700x600 from here on.

# A request whose model object goes because another model became active hears of it once the registry
# holds the new model; its callback may call back into the extension.
switched = []
answer = proc do |p, _|
  LimnexEx.onTimer if p.negative?
  switched << p
  true
end
LimnexEx.renderFrameStart(File.join(dir, 'switched.png'), { 'resolution' => [350, 300] }, answer, nil)
Sketchup.file_new
fresh = Sketchup.active_model
check(Hostsim.run_until(20) { switched.last == -1.0 }, "a request whose model was switched: #{switched}")
wait_for('the callback of the switched model is released') { callbacks.empty? }
check_equal([fresh], LimnexEx.observed_models, 'the registry after a callback that called back in')
check_equal([], callbacks, 'released with the switched model')
model = open_with_stack(File.binread(ENV.fetch('LIMNEX_STACK_FILE_2')))

closed = []
LimnexEx.renderFrameStart(File.join(dir, 'closed.png'), { 'resolution' => [350, 300] }, proc { |p, _| closed << p; true }, nil)
model.close
check(Hostsim.run_until(20) { closed.last == -1.0 }, "a request whose model was closed: #{closed}")
check_equal([], callbacks, 'released with the model')

# A model whose stored stack is damaged: the request is refused with the reason it could not be read.
Sketchup.file_new
model = open_with_stack(stack_bytes.byteslice(0, 40))
damaged = File.join(dir, 'damaged.png')
check_equal(false, LimnexEx.renderFrameStart(damaged, { 'resolution' => small }, proc { true }, nil),
            'a request over a damaged stack')
check(extension_log.lines.last.start_with?('Render request refused: the Limnex data stored in the model cannot be read ' \
                                           '(the layer stack cannot be loaded: '), "the reason: #{extension_log}")
check(!File.exist?(damaged), 'a file for the damaged stack')
check_equal([], callbacks, 'nothing registered for the damaged stack')
puts 'render_api ok'
