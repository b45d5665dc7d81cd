# A user's session from choosing the tool to quitting, worked through the window and its dialogs the way a
# user would; each step leaves a screenshot of the screen (the host's view and every window on it).
require_relative 'window_helpers'
require_relative '../../render/scripts/render_helpers'

HOME = ENV.fetch('LIMNEX_SESSION')
PICTURES = File.join(HOME, 'pictures')
PROJECTS = File.join(HOME, 'projects')
VIDEOS = File.join(HOME, 'videos')
[PICTURES, PROJECTS, VIDEOS, File.join(HOME, 'model')].each { |f| FileUtils.mkdir_p(f) }
$step = 0

# The screen as it is: the screen is let come to rest first, except while a dialog waits (the host's loop
# does not run then) or a run keeps the view moving.
def shot(name, view: true)
  # The host's loop takes in what the X server said (a window moved off the view exposes it) and redraws.
  settle('the screen') { LimnexWindow.looks(true) } if view
  $step += 1
  check(LimnexWindow.capture_screen(artefact(format('%02d-%s.png', $step, name))), "the screenshot #{name}")
end

def mean(pixels)
  (0..2).map { |c| pixels.sum { |p| p[c] } / pixels.size.to_f }
end

# The mean difference of the colour values of two pictures of one size.
def mean_difference(a, b)
  a.zip(b).sum { |p, q| (p[0] - q[0]).abs + (p[1] - q[1]).abs + (p[2] - q[2]).abs } / (3.0 * a.size)
end

# Whether the view comes to show the picture (within rounding) before the limit; the last redraw of a
# finished run may follow its status by a few turns of the host's loop.
def view_close_to(reference, seconds = 20)
  Hostsim.run_until(seconds) { mean_difference(reference, Hostsim.capture_frame[:color]) < 2 }
end

def picture(path)
  w, h, channels, bytes = Hostsim::Native.read_png(path)
  [w, h, bytes.unpack('C*').each_slice(channels).map { |p| p.first(3) }]
end

# Starts a render through the window's tool and waits for the folder it opens when it is done.
def render_through(tool, opened_before, seconds = 240)
  check(LimnexWindow.press(tool), "#{tool} is enabled")
  no_failures(tool)
  check(Hostsim.run_until(seconds) { opened.size > opened_before }, "#{tool}: nothing opened at the end")
  check(Hostsim.run_until(10) { LimnexWindow.windows.empty? }, "#{tool}: windows left #{LimnexWindow.windows}")
  opened.last
end

model = Sketchup.active_model
plain = Hostsim.capture_frame[:color]

# The tool shows the window with the installed default preset.
pencil = run_done('the default preset', 120) do
  LimnexEx.applyEffect
  check(LimnexWindow.shown?, 'applyEffect shows the window')
  # Dragged aside, so that the view and the window are seen together.
  LimnexWindow.place(340, 0)
end
check_equal(['Hue, saturation, value', 'Gamma, exposure', 'Sketch'], LimnexWindow.rows, 'the rows of Pencil 1')
check_equal('Change preset (Current: Pencil 1)', LimnexWindow.button_label('Change preset'), 'the preset button')
check(difference(plain, pencil) > 0.2, "Pencil 1 changes only #{difference(plain, pencil)} of the view")
shot('pencil-1')

# A blur after the sketch, made wider in its panel.
LimnexWindow.select('Sketch')
LimnexWindow.answer_effect('Filters', 'Blur')
blurred = run_done('adding a blur') { check(LimnexWindow.press('Add effect'), 'Add effect is enabled') }
check_equal(['Hue, saturation, value', 'Gamma, exposure', 'Sketch', 'Blur'], LimnexWindow.rows, 'the rows with the blur')
check(difference(pencil, blurred) > 0.05, "the blur changes only #{difference(pencil, blurred)} of the view")
wider = run_done('a wider blur') { LimnexWindow.enter('Size', '12') }
check(difference(blurred, wider) > 0.05, "a wider blur changes only #{difference(blurred, wider)} of the view")
shot('blur')

# Another preset, picked from the preset list under its button.
LimnexWindow.answer_dialog do
  proc do
    shot('preset-list', view: false)
    LimnexDialog.click('Watercolour')
  end
end
watercolour = run_done('the picked preset') { check(LimnexWindow.press_button('Change preset'), 'the preset button') }
no_failures('the preset')
check_equal('Change preset (Current: Watercolour)', LimnexWindow.button_label('Change preset'), 'the preset button')
check(!LimnexWindow.rows.include?('Blur'), "the preset replaced the stack: #{LimnexWindow.rows}")
check(difference(wider, watercolour) > 0.2, "the preset changes only #{difference(wider, watercolour)} of the view")
rows = LimnexWindow.rows
shot('watercolour')

# A fixed output size of 400 pixels across; the height follows the view's shape.
LimnexWindow.answer_dialog do
  proc do
    LimnexDialog.check('Use viewport', false)
    LimnexDialog.type('Width', '400')
    check_equal('300', LimnexDialog.text('Height'), 'the height for 400 across')
    shot('resolution', view: false)
    LimnexDialog.press('OK')
  end
end
fixed = run_done('the fixed size') { check(LimnexWindow.press('Change resolution'), 'the resolution tool') }
no_failures('the resolution')

# The picture, saved as PNG.
image = File.join(PICTURES, 'house.png')
LimnexWindow.answer_dialog do
  LimnexDialog.path = image
  LimnexDialog.filter = 2
  :ok
end
check(LimnexWindow.press('Save image'), 'Save image is enabled')
no_failures('saving the picture')
width, height, saved = picture(image)
check_equal([400, 300], [width, height], 'the saved picture has the fixed size')
# Its colours are those of the view, which shows the same picture smaller.
mean(saved).zip(mean(fixed)).each { |a, b| check((a - b).abs < 6, "the picture's mean #{mean(saved)} and the view's #{mean(fixed)}") }
shot('picture-saved')

# The project saved, a new one started, and the saved one opened again.
project = File.join(PROJECTS, 'mine.lmx')
LimnexWindow.answer_dialog do
  LimnexDialog.path = project
  :ok
end
check(LimnexWindow.press('Save project'), 'Save project is enabled')
no_failures('saving the project')
check(File.size?(project), 'the project file')

message = nil
LimnexWindow.answer_dialog do
  message = LimnexDialog.message
  :yes
end
empty = run_done('a new project') { check(LimnexWindow.press('New project'), 'New project is enabled') }
no_failures('a new project')
check_equal('Do you really want to remove all the effects?', message, 'the question')
check_equal([], LimnexWindow.rows, 'the rows of a new project')
check(view_close_to(plain), "an empty stack changes the view by #{mean_difference(plain, empty)}")
shot('new-project')

LimnexWindow.answer_dialog do
  LimnexDialog.path = project
  :ok
end
reopened = run_done('the opened project') { check(LimnexWindow.press('Open project'), 'Open project is enabled') }
no_failures('opening the project')
check_equal(rows, LimnexWindow.rows, 'the rows of the opened project')
check(view_close_to(fixed), "the opened project changes the view by #{mean_difference(fixed, reopened)}")
shot('project-opened')


# Short scene moves, as the user set them in the host: Front at once, then Corner and Top 0.24 s apart.
pages = model.pages
pages[0].delay_time = 0.0
[1, 2].each do |i|
  pages[i].transition_time = 0.24
  pages[i].delay_time = 0.0
end

# Two scenes rendered as PNG pictures into the renderings folder, which opens at the end.
LimnexWindow.answer_dialog do
  proc do
    LimnexDialog.select_rows(%w[Front Corner])
    LimnexDialog.choose('Image type', 'PNG (.png)')
    shot('batch-dialog', view: false)
    LimnexDialog.press('Start')
  end
end
LimnexWindow.answer_dialog { :ok }
folder = render_through('Batch render', 0)
check_equal(%w[Corner.png Front.png], Dir.children(folder).sort, 'the pictures of the batch')
front = picture(File.join(folder, 'Front.png'))
corner = picture(File.join(folder, 'Corner.png'))
check_equal([400, 300], front[0, 2], 'the batch pictures have the fixed size')
check_equal([400, 300], corner[0, 2], 'the batch pictures have the fixed size')
check(difference(front[2], corner[2]) > 0.3, 'the two scenes differ')
shot('batch-done')

# The three scenes as a video at 25 frames a second.
def animate(mode, file, &during)
  LimnexWindow.answer_dialog do
    proc do
      LimnexDialog.choose('Frame rate', '25')
      LimnexDialog.choose('Mode', mode)
      LimnexDialog.choose('Start scene', 'Front')
      LimnexDialog.choose('End scene', 'Top')
      LimnexDialog.type('Output file', file)
      shot("animation-dialog-#{mode.downcase.tr(' ', '-')}", view: false)
      LimnexDialog.press('Start')
    end
  end
  check(LimnexWindow.press('Create animation'), 'Create animation is enabled')
  no_failures('the animation')
end

video = File.join(VIDEOS, 'walk.mp4')
animate('Video', video)
check(Hostsim.run_until(240) { opened.size > 1 }, 'the video did not end')
check_equal(VIDEOS, opened.last, 'the videos folder opens')
check_equal({ 'codec_name' => 'h264', 'profile' => 'High', 'pix_fmt' => 'yuv420p', 'width' => '400',
              'height' => '300', 'r_frame_rate' => '25/1', 'nb_read_frames' => '13' },
            ffprobe(video), 'the video')
check_equal('', decode_errors(video), 'the video decodes cleanly')
shot('video-done')

# The same as single PNG pictures, in a folder beside the file's name.
frames = File.join(VIDEOS, 'walk-frames.mp4')
animate('Single images', frames)
check(Hostsim.run_until(240) { opened.size > 2 }, 'the pictures did not end')
check_equal(VIDEOS, opened.last, 'the videos folder opens')
check(!File.exist?(frames), 'no video for single pictures')
names = (0..12).map { |i| format('image%06d.png', i) }
check_equal(names, Dir.children("#{frames}_images").sort, 'the pictures of the animation')
first, last = [names.first, names.last].map { |n| picture(File.join("#{frames}_images", n)) }
check_equal([400, 300], first[0, 2], 'the pictures have the fixed size')
check(difference(first[2], last[2]) > 0.3, 'the first and last pictures show different scenes')
shot('pictures-done')

# A video cancelled while it is made: the frames so far play, and nothing opens.
cut = File.join(VIDEOS, 'cut.mp4')
animate('Video', cut)
# Under way once the first frame is made: the host's camera has been at the first scene and moved on.
front_eye = model.pages[0].camera.eye.to_a
check(Hostsim.run_until(60) { model.active_view.camera.eye.to_a == front_eye }, 'the animation does not start')
check(Hostsim.run_until(60) { model.active_view.camera.eye.to_a != front_eye }, 'the animation is not under way')
shot('animation-progress', view: false)
check(LimnexWindow.press_in('Animation Progress', 'Cancel'), 'the Cancel button')
check(Hostsim.run_until(30) { LimnexWindow.enabled_tools.include?('Create animation') }, 'the cancelled animation goes on')
video = ffprobe(cut)
count = video['nb_read_frames'].to_i
check(count >= 1 && count < 13, "the frames before the cancel: #{video}")
check_equal(%w[h264 25/1], video.values_at('codec_name', 'r_frame_rate'), 'an H.264 video at 25 frames a second')
check_equal('', decode_errors(cut), 'the cancelled video decodes cleanly')
wait_for('the progress window of the cancelled animation closes') { LimnexWindow.windows.empty? }
check_equal(3, opened.size, 'a cancelled animation opens nothing')

# The window closed, the model saved; the host quits when the script ends.
LimnexWindow.close
check(!LimnexWindow.shown?, 'the window is closed')
shot('window-closed')
model.save(File.join(HOME, 'model', 'session.json'))

puts 'session ok'
