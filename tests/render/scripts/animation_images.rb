# Single images: image000000.png ... image000050.png in "<file>_images", replacing the frames of an earlier,
# longer sequence; a frame that cannot be written ends the render with an error.
require_relative 'render_helpers'

model = animation_scenes(prepare_model)
view = model.active_view
dir = Dir.mktmpdir
file = File.join(dir, 'walk.mp4')
frames = "#{file}_images"
FileUtils.mkdir_p(frames)
%w[image000051.png image000120.png notes.txt].each { |n| File.write(File.join(frames, n), 'earlier') }
params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 25,
           'animation_file_name' => file, 'animation_bitrate' => 1 }
check(LimnexRenderTest.render(:animation, params, view.vpwidth, view.vpheight), 'the animation starts')
finish(:animation)
expected = (0..50).map { |i| format('image%06d.png', i) } + ['notes.txt']
check_equal(expected.sort, Dir.children(frames).sort, 'the frames of this render and nothing of the last')
picture = Hostsim::Native.read_png(File.join(frames, 'image000050.png'))
check_equal([view.vpwidth, view.vpheight], picture[0, 2], 'frames of the view size')
check(!File.exist?(file), 'no video')
check_equal([dir], wait_opened(1), 'the folder opens')

# A name ending in .png means single images too.
png = File.join(dir, 'still.png')
LimnexRenderTest.render(:animation, params.merge('animation_file_name' => png, 'animation_bitrate' => 0),
                        view.vpwidth, view.vpheight)
finish(:animation)
check_equal(51, Dir.children("#{png}_images").size, 'frames for a .png name')

# A frame that cannot be written stops the render with an error; the folder is not opened.
FileUtils.rm_f(File.join(frames, 'image000003.png'))
FileUtils.mkdir_p(File.join(frames, 'image000003.png', 'in the way'))
LimnexRenderTest.render(:animation, params, view.vpwidth, view.vpheight)
finish(:animation)
dialogs = LimnexRenderTest.dialogs
check_equal(1, dialogs.size, "one message: #{dialogs}")
check(dialogs.first.start_with?("Error: An error occurred generating animation. Operation aborted.\n" \
                                "#{File.join(frames, 'image000003.png')}: "), "the failed frame is reported: #{dialogs}")
check_equal((0..2).map { |i| format('image%06d.png', i) } + ['image000003.png', 'notes.txt'],
            Dir.children(frames).sort, 'the frames before the failure')
ticks(5)
check_equal(2, opened.size, 'a failed render opens nothing')
puts 'animation_images ok'
