# Shared set-up of the stand-in's tests: the host in this process, a fresh start per test.
$LOAD_PATH.unshift(File.expand_path('../../hostsim/ruby', __dir__))
require 'hostsim'
require 'minitest/autorun'
require 'tmpdir'

module HostsimTest
  EXAMPLES = File.expand_path('../../hostsim/examples', __dir__)
  DATA = File.expand_path('data', __dir__)

  def self.artifacts
    dir = ENV['HOSTSIM_ARTIFACTS'] || File.join(Dir.tmpdir, 'hostsim-artifacts')
    FileUtils.mkdir_p(dir)
    dir
  end

  def start_host(path = nil, version: 21)
    Hostsim.reset!
    Hostsim.version = version
    Hostsim.view_size = [400, 300]
    Hostsim.start(model_path: path).tap { Hostsim.run_until(2) { !view.hostsim_invalid? } }
  end

  def model = Sketchup.active_model
  def view = Sketchup.active_model.active_view

  def teardown
    errors = Hostsim.errors.dup
    Hostsim.errors.clear
    assert_empty errors, 'host-called Ruby code raised' unless @errors_expected
  end

  # A red square 1000 units in front of the camera and a larger green one behind it.
  def two_squares
    m = model
    red = m.materials.add('Red')
    red.color = Sketchup::Color.new(255, 0, 0)
    green = m.materials.add('Green')
    green.color = [0, 255, 0]
    m.entities.add_face([-100, 0, -100], [100, 0, -100], [100, 0, 100], [-100, 0, 100]).material = red
    m.entities.add_face([-400, 500, -400], [400, 500, -400], [400, 500, 400], [-400, 500, 400]).material = green
    m.rendering_options['DrawEdges'] = false
    view.camera = Sketchup::Camera.new([0, -1000, 0], [0, 0, 0], [0, 0, 1], true, 30)
  end

  # Pixel of a captured frame, x from the left and y from the top.
  def pixel(frame, x, y) = frame[:color][(frame[:height] - 1 - y) * frame[:width] + x]
  def depth(frame, x, y) = frame[:depth][(frame[:height] - 1 - y) * frame[:width] + x]

  def picture(path)
    w, h, channels, pixels = Hostsim::Native.read_png(path)
    { width: w, height: h, channels: channels, pixels: pixels.unpack('C*').each_slice(channels).to_a }
  end

  def picture_pixel(pic, x, y) = pic[:pixels][y * pic[:width] + x]
end
