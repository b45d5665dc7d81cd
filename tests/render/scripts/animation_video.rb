# An animation from 0 s to 2 s at 25 fps: 51 frames of H.264 High in yuv420p at the view's size; the
# folder opens at the end, and an existing file is only replaced when the user agrees.
require_relative 'render_helpers'

model = animation_scenes(prepare_model)
view = model.active_view
dir = Dir.mktmpdir
file = File.join(dir, 'walk.mp4')
params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 25,
           'animation_file_name' => file, 'animation_bitrate' => 0 }
check(LimnexRenderTest.render(:animation, params, view.vpwidth, view.vpheight), 'the animation starts')
check_equal([true, 0], LimnexRenderTest.progress_window(:animation), 'the progress window shows')
check(Hostsim.run_until(30) { LimnexRenderTest.progress_window(:animation)[1] > 0 }, 'the progress moves')
finish(:animation)
check_equal({ 'codec_name' => 'h264', 'profile' => 'High', 'pix_fmt' => 'yuv420p', 'width' => view.vpwidth.to_s,
              'height' => view.vpheight.to_s, 'r_frame_rate' => '25/1', 'nb_read_frames' => '51' },
            ffprobe(file), 'the video')
check_equal('', decode_errors(file), 'the video decodes cleanly')
frames = `ffmpeg -nostdin -v error -i '#{file}' -f rawvideo -pix_fmt gray -`.bytes.each_slice(view.vpwidth * view.vpheight).to_a
check_equal(51, frames.size, 'decoded frames')
moved = frames.first.zip(frames.last).count { |a, b| (a - b).abs > 24 }
check(moved > frames.first.size / 20, "the first and last frames show different scenes (#{moved} pixels)")
check_equal([dir], wait_opened(1), 'the folder of the video opens')
check(!File.exist?("#{file}_images"), 'no frame folder beside a video')
check_equal(false, LimnexRenderTest.progress_window(:animation)[0], 'the progress window hides')
check_equal([], LimnexRenderTest.dialogs, 'no message')

# An existing file: No leaves it alone and nothing starts.
before = File.binread(file)
LimnexRenderTest.answers = ['no']
check(!LimnexRenderTest.render(:animation, params, view.vpwidth, view.vpheight), 'refused')
check_equal(['Warning: Do you want to overwrite selected video file?'], LimnexRenderTest.dialogs, 'asked')
check(before == File.binread(file), 'the video is unchanged')
puts 'animation_video ok'
