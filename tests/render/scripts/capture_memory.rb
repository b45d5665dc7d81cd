# A capture of the view that fails for want of memory says so, with its size, for a render request, a batch
# scene and an animation frame alike: no layer is blamed and nothing is written.
require_relative 'render_helpers'

model = animation_scenes(prepare_model)
reason = 'the view could not be captured at 8000x6000: not enough memory'
out = Dir.mktmpdir

# The address space the process holds now and a little more, as on a machine that has run out of memory. With
# the default 130 MB the host's picture of 8000x6000 (144 MB) no longer fits; with LIMNEX_CAPTURE_ROOM_MB=400 the
# picture fits and the host's drawing buffers do not.
def limited
  soft, hard = Process.getrlimit(:AS)
  used = File.read('/proc/self/status')[/VmSize:\s+(\d+)/, 1].to_i * 1024
  room = Integer(ENV.fetch('LIMNEX_CAPTURE_ROOM_MB', '130'))
  Process.setrlimit(:AS, used + room * 1024 * 1024, hard)
  yield
ensure
  Process.setrlimit(:AS, soft, hard)
end

check(LimnexEx.initAPI('tests', nil), 'initAPI')
calls = []
file = File.join(out, 'large.png')
limited do
  check_equal(true, LimnexEx.renderFrameStart(file, { 'resolution' => [8000, 6000] }, proc { |p, _| calls << p; true }, nil),
              'the request is taken')
  check(Hostsim.run_until(60) { calls.last == 1.0 || calls.last == -1.0 }, "no end of the request: #{calls}")
end
check_equal(-1.0, calls.last, 'the request fails')
check(extension_log.include?("Render request failed: #{reason}\n"), "the reason in the log: #{extension_log.lines.last(3)}")
check(!File.exist?(file), 'no file of the request')

LimnexRenderTest.stack_parameters = { 'resolution_use_viewport' => false, 'resolution_x' => 8000, 'resolution_y' => 6000 }
LimnexRenderTest.dialogs
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
limited do
  check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0], 'batch_image_type' => 2 }, 8000, 6000), 'batch')
  finish(:batch)
end
check_equal(['folder: Select a directory', "Error: These scenes could not be rendered:\n\"#{model.pages[0].name}\": #{reason}"],
            LimnexRenderTest.dialogs, 'the batch names the capture')
check_equal([], Dir.children(folder), 'no image')

params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 25,
           'animation_file_name' => File.join(out, 'walk.png'), 'animation_bitrate' => 1 }
limited do
  check(LimnexRenderTest.render(:animation, params, 8000, 6000), 'animation')
  finish(:animation)
end
check_equal(["Error: An error occurred generating animation. Operation aborted.\n#{reason}"], LimnexRenderTest.dialogs,
            'the animation names the capture')
ticks(5)
check_equal([], opened, 'nothing opened')
puts 'capture_memory ok'
