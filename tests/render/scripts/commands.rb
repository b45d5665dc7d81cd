# The window's commands start a batch and an animation that run to their end: the dialogs are answered by
# the hook with the settings the stack holds, the processor's odd size stays for the batch and is made even
# for the video, and both commands wait while a render runs.
require_relative 'render_helpers'

model = animation_scenes(prepare_model)
view = model.active_view
check_equal([161, 121], [view.vpwidth, view.vpheight], 'an odd view')
check(LimnexRenderTest.window_shown, 'the tool shows the window')

LimnexRenderTest.stack_parameters = { 'batch_scenes' => [0, 1], 'batch_image_type' => 2 }
check(LimnexRenderTest.command_enabled(:batch) && LimnexRenderTest.command_enabled(:animation), 'both enabled')
LimnexRenderTest.command(:batch)
check_equal(['dialog: Batch Rendering', 'folder: Select a directory'], LimnexRenderTest.dialogs, 'batch dialogs')
check(LimnexRenderTest.state(:batch).positive?, 'the batch runs')
check(!LimnexRenderTest.command_enabled(:batch) && !LimnexRenderTest.command_enabled(:animation),
      'both commands wait while the batch runs')
finish(:batch)
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
check_equal(%w[Corner.png Front.png], Dir.children(folder).sort, 'the files of the batch')
%w[Corner.png Front.png].each do |name|
  check_equal([161, 121], Hostsim::Native.read_png(File.join(folder, name))[0, 2], "#{name} keeps the odd size")
end
check_equal([folder], wait_opened(1), 'the batch folder opens')
check(LimnexRenderTest.command_enabled(:animation), 'enabled again after the batch')

LimnexRenderTest.stack_parameters = { 'animation_start_scene' => 0, 'animation_end_scene' => 2,
                                      'animation_frame_rate' => 25, 'animation_bitrate' => 0 }
LimnexRenderTest.command(:animation)
check_equal(['dialog: Render Animation'], LimnexRenderTest.dialogs, 'the animation dialog, no size warning')
check(LimnexRenderTest.state(:animation).positive?, 'the animation runs')
finish(:animation)
video = File.join(LimnexRenderTest.videos_folder, 'video.mp4')
check_equal(video, LimnexRenderTest.stack_parameter('animation_file_name'), 'the default file is the stack\'s')
check_equal({ 'codec_name' => 'h264', 'profile' => 'High', 'pix_fmt' => 'yuv420p', 'width' => '162',
              'height' => '122', 'r_frame_rate' => '25/1', 'nb_read_frames' => '51' },
            ffprobe(video), 'the video')
check_equal('', decode_errors(video), 'the video decodes cleanly')
check_equal([folder, LimnexRenderTest.videos_folder], wait_opened(2), 'the videos folder opens')
check_equal([], LimnexRenderTest.dialogs, 'no message')
puts 'commands ok'
