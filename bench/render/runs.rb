# The batch of two scenes or the eight-frame animation (H.264) of the render benchmark, started as the
# window's commands start them, through the render tests' module; prints one line:
#   bench: SECONDS IMAGES STACK CAPTURE DRAWING SAVING
# from the end of the command's start (its questions answered) to the last file written. BENCH_RUN is batch
# or animation, BENCH_SIZE the output's size, BENCH_OUT the folder for the files, LIMNEX_STACK_FILE the
# project.
require_relative '../../tests/render/scripts/render_helpers'

kind = ENV.fetch('BENCH_RUN').to_sym
width, height = ENV.fetch('BENCH_SIZE').split('x').map(&:to_i)
out = ENV.fetch('BENCH_OUT')
FileUtils.mkdir_p(out)
model = prepare_model
# As the render job does: the view in the output's proportions, at most 960 pixels wide, and the stack set
# to the output's size (the host captures it).
Hostsim.view_size = [[width, 960].min, [width, 960].min * height / width]
LimnexRenderTest.stack_parameters = { 'resolution_use_viewport' => false, 'resolution_x' => width,
                                      'resolution_y' => height }
Hostsim.run(0.3)
# The view's own run of the stack ends before the clock starts.
check(Hostsim.run_until(600) { ![1, 2, 3].include?(LimnexRenderTest.processor_state) }, 'the view never finished')
if kind == :batch
  LimnexRenderTest.answers = [out]
  params = { 'batch_scenes' => [0, 1], 'batch_image_type' => 2 }
  images = 2
else
  # Front at 0 s, the move into Top 1 s and Top 0.75 s: 1.75 s at 4 frames a second, 8 images.
  animation_scenes(model).pages[2].delay_time = 0.75
  params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 4,
             'animation_file_name' => File.join(out, 'walk.mp4'), 'animation_bitrate' => 0 }
  images = 8
end
LimnexRenderTest.reset_render_times
# The clock starts once the command has asked its questions and shown its progress window: what follows is
# the images' own cost.
check(LimnexRenderTest.render(kind, params, width, height), "the #{kind} did not start: #{LimnexRenderTest.dialogs}")
start = Process.clock_gettime(Process::CLOCK_MONOTONIC)
check(Hostsim.run_until(3600) { LimnexRenderTest.state(kind).zero? }, "the #{kind} did not end")
seconds = Process.clock_gettime(Process::CLOCK_MONOTONIC) - start
times = LimnexRenderTest.render_times
check_equal([], LimnexRenderTest.failed_files(kind), 'every file written')
check_equal([], LimnexRenderTest.dialogs.reject { |d| d.start_with?('folder:') }, 'no message')
if kind == :batch
  check_equal(images, Dir.children(out).size, 'the images written')
else
  check(File.size?(File.join(out, 'walk.mp4')), 'the video written')
end
puts format('bench: %.3f %d %.3f %.3f %.3f %.3f', seconds, images, *times)
puts 'runs ok'
