# A cancelled animation closes its video properly: the frames so far play, and the folder stays shut.
require_relative 'render_helpers'

model = animation_scenes(prepare_model)
view = model.active_view
file = File.join(Dir.mktmpdir, 'cut.mp4')
params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 25,
           'animation_file_name' => file, 'animation_bitrate' => 0 }
check(LimnexRenderTest.render(:animation, params, view.vpwidth, view.vpheight), 'the animation starts')
# A tenth of 51 frames done.
check(Hostsim.run_until(60) { LimnexRenderTest.progress_window(:animation)[1] >= 100 }, 'no progress')
check(LimnexRenderTest.press_cancel(:animation), 'the Cancel button')
finish(:animation, 2)
video = ffprobe(file)
count = video['nb_read_frames'].to_i
check(count >= 5 && count < 51, "the frames before the cancel: #{video}")
check_equal(%w[h264 High], video.values_at('codec_name', 'profile'), 'an H.264 video')
check_equal('', decode_errors(file), 'the cancelled video decodes cleanly')
ticks(5)
check_equal([], opened, 'a cancelled animation opens nothing')

# The same renderer and encoder make the next video whole.
check(LimnexRenderTest.render(:animation, params, view.vpwidth, view.vpheight), 'the next animation starts')
check_equal(['Warning: Do you want to overwrite selected video file?'], LimnexRenderTest.dialogs, 'asked')
finish(:animation)
check_equal('51', ffprobe(file)['nb_read_frames'], 'a whole video after a cancelled one')

# Leaving the tool while its window is shown cancels the animation as well: it ends there and then, with the
# video closed properly, though the tool is no longer the one its timer ticks.
LimnexRenderTest.dialogs
check(LimnexRenderTest.render(:animation, params, view.vpwidth, view.vpheight), 'the third animation starts')
check(Hostsim.run_until(60) { LimnexRenderTest.progress_window(:animation)[1] >= 100 }, 'no progress of the third')
model.select_tool(nil)
finish(:animation, 2)
count = ffprobe(file)['nb_read_frames'].to_i
check(count >= 5 && count < 51, "the frames before the tool was left: #{count}")
check_equal('', decode_errors(file), 'the video cut by leaving the tool decodes cleanly')
puts 'animation_cancel ok'
