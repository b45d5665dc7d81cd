# A full disk, made by a per-file size limit: a batch names every image it could not write, single images and
# a video end with the reason; no partial file is left, an earlier video stays, and no folder opens.
require_relative 'render_helpers'

model = animation_scenes(prepare_model)
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
Signal.trap('XFSZ', 'IGNORE')
soft, hard = Process.getrlimit(:FSIZE)
limited = lambda do |bytes, &run|
  Process.setrlimit(:FSIZE, bytes, hard)
  run.call
ensure
  Process.setrlimit(:FSIZE, soft, hard)
end

limited.call(200) do
  LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 2], 'batch_image_type' => 2 }, 320, 240)
  finish(:batch)
end
check_equal([], Dir.children(folder), 'no image, whole or partial')
dialogs = LimnexRenderTest.dialogs
lines = dialogs.last.lines.map(&:chomp)
check_equal('Error: These images could not be saved:', lines[0], "the batch's failure: #{dialogs}")
check_equal(%w[Front.png Top.png].map { |n| "#{File.join(folder, n)}: " }, lines[1..].map { |l| l[0, l.index('.png: ') + 6] },
            "each image named: #{lines}")
check(lines[1..].all? { |l| l.include?('File too large') }, "with the reason: #{lines}")

dir = Dir.mktmpdir
video = File.join(dir, 'walk.mp4')
File.binwrite(video, 'the earlier video')
params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 25,
           'animation_file_name' => video, 'animation_bitrate' => 1 }
limited.call(200) do
  LimnexRenderTest.render(:animation, params, 320, 240)
  finish(:animation)
end
dialogs = LimnexRenderTest.dialogs
check(dialogs.last.start_with?("Error: An error occurred generating animation. Operation aborted.\n#{video}_images/image000000.png: ") &&
      dialogs.last.include?('File too large'), "the frame's failure: #{dialogs}")
check_equal([], Dir.children("#{video}_images"), 'no frame, whole or partial')

limited.call(20_000) do
  check(LimnexRenderTest.render(:animation, params.merge('animation_bitrate' => 0), 320, 240), 'the video starts')
  finish(:animation)
end
dialogs = LimnexRenderTest.dialogs
check_equal('Warning: Do you want to overwrite selected video file?', dialogs.first, 'asked')
check(dialogs.last.start_with?('Error: ') && dialogs.last.include?(video) && dialogs.last.include?('File too large'),
      "the video's failure: #{dialogs}")
check_equal('the earlier video', File.binread(video), 'the earlier video is untouched')
check_equal(['walk.mp4', 'walk.mp4_images'], Dir.children(dir).sort, 'no partial video beside it')
ticks(5)
check_equal([], opened, 'nothing opens')
puts 'full_disk ok'
