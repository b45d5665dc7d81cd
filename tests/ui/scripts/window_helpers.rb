# Shared by the window scripts: the driver of the window, screenshots, and waiting for the processor.
require_relative '../../host/scripts/tool_helpers'
require ENV.fetch('LIMNEX_WINDOW_DRIVER')

def artefact(name)
  folder = ENV.fetch('LIMNEX_ARTEFACTS')
  FileUtils.mkdir_p(folder)
  File.join(folder, name)
end

# Runs the block and waits for the processor's runs it causes to end, with the window's queued work done
# and no new run started after it; the view's pixels afterwards.
def run_done(what, seconds = 30)
  Sketchup.status_text = ''
  yield if block_given?
  settled = Hostsim.run_until(seconds) do
    next false unless Sketchup.hostsim_status_text == 'Done'

    LimnexWindow.shown?
    Hostsim.run(0.2)
    Sketchup.hostsim_status_text == 'Done'
  end
  check(settled, "#{what}: the run did not finish: #{Sketchup.hostsim_status_text.inspect}")
  Hostsim.capture_frame[:color]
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
