# Shared by the window scripts: the driver of the window, screenshots, and waiting for the processor.
require_relative '../../host/scripts/tool_helpers'
require ENV.fetch('LIMNEX_WINDOW_DRIVER')

def artefact(name)
  folder = ENV.fetch('LIMNEX_ARTEFACTS')
  FileUtils.mkdir_p(folder)
  File.join(folder, name)
end

# Opens the window on the model's stored stack (the test's) and waits until its list has laid its rows out;
# the rows' names.
def window_with_rows
  open_with_stack(stack_bytes)
  LimnexEx.applyEffect
  check(LimnexWindow.shown?, 'applyEffect shows the window')
  rows = LimnexWindow.rows
  wait_for('the rows are laid out') { LimnexWindow.row_rects(rows.last)['row'][3].positive? }
  rows
end

# Runs the block and waits for the processor's runs it causes to end, with the window's queued work done
# and no new run started over two ticks of the timer after it; the view's pixels afterwards.
def run_done(what, seconds = 30)
  Sketchup.status_text = ''
  yield if block_given?
  settled = Hostsim.run_until(seconds) do
    next false unless Sketchup.hostsim_status_text == 'Done'

    LimnexWindow.shown?
    ticks(2)
    Sketchup.hostsim_status_text == 'Done'
  end
  check(settled, "#{what}: the run did not finish: #{Sketchup.hostsim_status_text.inspect}")
  Hostsim.capture_frame[:color]
end

# Waits until the window shows what it was last told: the same picture, at the same place, over two turns of
# the loop a frame apart (the toolkit lays a window out and paints it on later turns). The block gives
# another look to compare (LimnexWindow.looks(true): the whole screen).
def settle(what = 'the window', &look)
  look ||= -> { LimnexWindow.looks }
  last = nil
  at = nil
  wait_for("#{what} comes to rest") do
    now = Process.clock_gettime(Process::CLOCK_MONOTONIC)
    next false if at && now - at < 0.02

    looks = look.call
    still = looks == last
    last = looks
    at = now
    still
  end
end

# Selects the row and waits until its panel shows the field with this caption.
def panel_of(row, caption)
  LimnexWindow.select(row)
  wait_for("the panel of #{row} with #{caption}") do
    LimnexWindow.field(caption)
    true
  rescue RuntimeError
    false
  end
end

# Every dialog the window opened since the last look was answered by the script's proc.
def no_failures(what)
  check_equal([], LimnexWindow.failures, "#{what}: the dialogs")
end

# Whether the rectangle [x, y, width, height] lies wholly inside the other.
def inside?(inner, outer)
  inner[0] >= outer[0] && inner[1] >= outer[1] && inner[0] + inner[2] <= outer[0] + outer[2] &&
    inner[1] + inner[3] <= outer[1] + outer[3]
end

# The share of pixels that differ between two pictures.
def difference(a, b)
  a.zip(b).count { |p, q| p != q }.to_f / a.size
end

# A colour's [r, g, b] relative luminance, and the contrast of two colours from 1 to 21, as the web's
# accessibility guidelines measure them.
def luminance(rgb)
  r, g, b = rgb.map do |c|
    v = c / 255.0
    v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055)**2.4
  end
  0.2126 * r + 0.7152 * g + 0.0722 * b
end

def ratio(a, b)
  la = luminance(a)
  lb = luminance(b)
  (([la, lb].max + 0.05) / ([la, lb].min + 0.05)).round(2)
end

# [contrast, background, text colour] of a caption's pixels on the screen: its background is the colour
# most of them have, its text the pixel that stands out most.
def contrast(rect)
  pixels = LimnexWindow.pixels(rect)
  background = pixels.tally.max_by { |_, n| n }[0]
  text = pixels.max_by { |p| ratio(p, background) }
  [ratio(text, background), background, text]
end

# Queues the answers that start a batch of the scene Front as PNG into the model's renderings folder, after
# putting an older picture there, so that the batch asks whether to overwrite it; the folder.
def queue_batch_into_used_folder(model)
  model.pages.each do |page|
    page.transition_time = 0.24
    page.delay_time = 0.0
  end
  folder = File.join(user_folder, 'renderings', 'house')
  FileUtils.mkdir_p(folder)
  File.write(File.join(folder, 'older.png'), 'older')
  LimnexWindow.answer_dialog do
    proc do
      LimnexDialog.select_rows(%w[Front])
      LimnexDialog.choose('Image type', 'PNG (.png)')
      LimnexDialog.press('Start')
    end
  end
  LimnexWindow.answer_dialog { :ok }
  folder
end
