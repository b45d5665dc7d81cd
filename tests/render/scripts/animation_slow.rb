# At 15 fps each image is encoded twice in a 30 fps stream; an odd size is made even with a warning.
require_relative 'render_helpers'

model = animation_scenes(prepare_model)
view = model.active_view
check_equal([161, 121], [view.vpwidth, view.vpheight], 'an odd view size')
file = File.join(Dir.mktmpdir, 'slow.mov')
params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 15,
           'animation_file_name' => file, 'animation_bitrate' => 0 }
check(LimnexRenderTest.render(:animation, params, 161, 121), 'the animation starts')
check_equal(['Warning: Resolution must be multiple of 2. It has been automatically set to 162x122'],
            LimnexRenderTest.dialogs, 'the size warning')
finish(:animation)
video = ffprobe(file)
check_equal(%w[162 122 30/1 62], video.values_at('width', 'height', 'r_frame_rate', 'nb_read_frames'),
            "31 images twice each: #{video}")
check_equal('', decode_errors(file), 'the video decodes cleanly')
gray = `ffmpeg -nostdin -v error -i '#{file}' -f rawvideo -pix_fmt gray -`.bytes.each_slice(162 * 122).to_a
pairs = gray.each_slice(2).to_a
# x264 may code a repeated image with small differences; each pair is the same picture.
same = pairs.count { |a, b| a.zip(b).sum { |x, y| (x - y).abs } < a.size }
check_equal(31, same, 'every image is shown for two frames')
puts 'animation_slow ok'
