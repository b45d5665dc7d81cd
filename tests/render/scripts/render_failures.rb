# A failed or stopped run of the stack is no output: a batch writes no image for the scene and names it with
# the reason, an animation stops with its error and leaves no video; neither opens its folder.
require_relative 'render_helpers'

failing = ENV.key?('LIMNEX_RUN_FAILS')
model = animation_scenes(prepare_model(File.binread(ENV.fetch(failing ? 'LIMNEX_FAILING_STACK_FILE' : 'LIMNEX_STACK_FILE_2'))))
pages = model.pages
folder = File.join(LimnexRenderTest.renderings_folder, 'with-stack')
reason = failing ? 'Error on ' : 'the render was stopped'

check(LimnexRenderTest.render(:batch, { 'batch_scenes' => [0, 2], 'batch_image_type' => 2 }, 320, 240), 'batch')
check_equal(['folder: Select a directory'], LimnexRenderTest.dialogs, 'the folder is asked for')
stop_during(:batch) { File.exist?(File.join(folder, 'Front.png')) } unless failing
finish(:batch)
written = failing ? [] : ['Front.png']
check_equal(written, Dir.children(folder), 'no image for a scene without its picture')
message = LimnexRenderTest.dialogs
check_equal(1, message.size, "one message: #{message}")
lines = message.first.lines.map(&:chomp)
check_equal('Error: These scenes could not be rendered:', lines[0], "the scenes are named: #{lines}")
named = failing ? [%("#{pages[0].name}": ), %("#{pages[2].name}": )] : [%("#{pages[2].name}": )]
check_equal(named, lines[1..].map { |l| l[0, l.index(': ') + 2] }, "the scenes: #{lines}")
check(lines[1..].all? { |l| l.include?(reason) }, "with the reason: #{lines}")
check_equal((%w[Front.png Top.png] - written).map { |n| File.join(folder, n) }.sort,
            LimnexRenderTest.failed_files(:batch).sort, 'the files not written')
ticks(5)
check_equal([], opened, 'the folder of a batch with missing images is not opened')
check_equal(true, LimnexRenderTest.host_window_enabled, "the host's windows are enabled")

# An animation as a video over an earlier one, and as single images: the first failed or stopped frame ends
# it with its reason; the earlier video stays as it was, and no new file is left beside it.
dir = Dir.mktmpdir
video = File.join(dir, 'walk.mp4')
File.binwrite(video, 'the earlier video')
params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 25,
           'animation_file_name' => video, 'animation_bitrate' => 0 }
[0, 1].each do |bitrate|
  check(LimnexRenderTest.render(:animation, params.merge('animation_bitrate' => bitrate), 320, 240), 'animation')
  LimnexRenderTest.dialogs
  frames = "#{video}_images"
  stop_during(:animation) { bitrate.zero? || Dir.exist?(frames) && Dir.children(frames).size >= 2 } unless failing
  finish(:animation)
  message = LimnexRenderTest.dialogs
  check_equal(1, message.size, "one message: #{message}")
  check(message.first.start_with?("Error: An error occurred generating animation. Operation aborted.\n"), message.first)
  check(message.first.include?(reason), "the reason: #{message.first}")
  check_equal(['walk.mp4'], Dir.children(dir) - ['walk.mp4_images'], "no other file (bitrate #{bitrate})")
  check_equal('the earlier video', File.binread(video), 'the earlier video is untouched')
  if bitrate == 1
    count = Dir.exist?(frames) ? Dir.children(frames).size : 0
    check_equal((0...count).map { |i| format('image%06d.png', i) }, (count.zero? ? [] : Dir.children(frames).sort), 'only whole frames')
    check(failing ? count.zero? : count >= 2, "frames before the stop: #{count}")
  end
end
ticks(5)
check_equal([], opened, 'a failed animation opens nothing')
puts 'render_failures ok'
