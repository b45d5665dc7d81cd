# Shared by the render scripts: the model with an inverting stack and the tool on, and waiting for renders.
require_relative '../../host/scripts/tool_helpers'

def prepare_model(bytes = stack_bytes)
  model = open_with_stack(bytes)
  LimnexEx.applyEffect
  check(model.tools.active_tool, 'the tool is on')
  ticks(5)
  LimnexRenderTest.dialogs
  model
end

# Scene times for animations: Front shown at 0 s, the move into Top takes 1 s and Top stays for 1 s.
def animation_scenes(model)
  pages = model.pages
  pages[0].delay_time = 0.0
  pages[2].transition_time = 1.0
  pages[2].delay_time = 1.0
  pages[1].include_in_animation = false
  model
end

def finish(kind, seconds = 120)
  check(Hostsim.run_until(seconds) { LimnexRenderTest.state(kind).zero? }, "the #{kind} render did not end")
  ticks(3)
end

# The folders the renders asked xdg-open to open.
def opened
  path = ENV.fetch('LIMNEX_OPENED')
  File.exist?(path) ? File.readlines(path, chomp: true) : []
end

def wait_opened(count)
  Hostsim.run_until(5) { opened.size >= count }
  opened
end

def ffprobe(file)
  out = `ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=codec_name,profile,pix_fmt,width,height,r_frame_rate,nb_read_frames -of default=noprint_wrappers=1 '#{file}' 2>&1`
  out.lines.to_h { |l| l.chomp.split('=', 2) }
end

# The render ended: the processor's Stop button while the renderer waits for its run of the scene or frame
# index (the first output of a batch is there when its second scene renders).
def stop_during(kind, &ready)
  check(Hostsim.run_until(60) { LimnexRenderTest.state(kind) == 3 && [1, 2].include?(LimnexRenderTest.processor_state) && ready.call },
        "the #{kind} never rendered")
  LimnexRenderTest.stop_processor
end

def decode_errors(file) = `ffmpeg -nostdin -v error -i '#{file}' -f null - 2>&1`

# A fresh folder with older bytes at walk.mp4, and the parameters of an animation of scenes 0 to 2 into it: a
# run cut short must leave those bytes as they were. The folder, the file, its bytes and the parameters.
def over_older_video
  dir = Dir.mktmpdir
  video = File.join(dir, 'walk.mp4')
  older = Random.new(7).bytes(4096)
  File.binwrite(video, older)
  params = { 'animation_start_scene' => 0, 'animation_end_scene' => 2, 'animation_frame_rate' => 25,
             'animation_file_name' => video, 'animation_bitrate' => 0 }
  [dir, video, older, params]
end
