# A stack whose every effect is hidden draws nothing: a batch, an animation and a render request each say so
# and write nothing.
require_relative 'render_helpers'

model = animation_scenes(prepare_model(File.binread(ENV.fetch('LIMNEX_HIDDEN_STACK_FILE'))))
pages = model.pages
reason = 'every effect is hidden, so there is no picture to save'
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')

check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 2], 'batch_image_type' => 2 }, 160, 120), 'batch')
LimnexRenderTest.dialogs
finish(:batch)
check_equal([], Dir.children(folder), 'no image')
check_equal(["Error: These scenes could not be rendered:\n\"#{pages[0].name}\": #{reason}\n\"#{pages[2].name}\": #{reason}"],
            LimnexRenderTest.dialogs, 'the batch says why')

dir = Dir.mktmpdir
video = File.join(dir, 'walk.mp4')
File.binwrite(video, 'the earlier video')
params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 25,
           'animation_file_name' => video, 'animation_bitrate' => 0 }
check(LimnexRenderTest.render(:animation, params, 160, 120), 'animation')
LimnexRenderTest.dialogs
finish(:animation)
check_equal(["Error: An error occurred generating animation. Operation aborted.\n#{reason}"], LimnexRenderTest.dialogs,
            'the animation says why')
check_equal('the earlier video', File.binread(video), 'the earlier video is untouched')

check(LimnexEx.initAPI('tests', nil), 'initAPI')
calls = []
file = File.join(dir, 'api.png')
check_equal(true, LimnexEx.renderFrameStart(file, { 'resolution' => [160, 120] }, proc { |p, _| calls << p; true }, nil),
            'the request is taken')
check(Hostsim.run_until(20) { calls.last == 1.0 || calls.last == -1.0 }, "no end of the request: #{calls}")
check_equal(-1.0, calls.last, 'the request fails')
check(extension_log.include?("Render request failed: #{reason}"), "the reason in the log: #{extension_log}")
check(!File.exist?(file), 'no file of the request')
ticks(5)
check_equal([], opened, 'nothing opened')
puts 'hidden ok'
