require_relative 'helper'

class ViewTest < Minitest::Test
  include HostsimTest

  # Runs the frame's checks on the GLSL path (host 21) and the fixed-function path (host 16).
  [21, 16].each do |version|
    define_method("test_model_reads_back_with_its_colours_and_depths_on_host_#{version}") do
      start_host(version: version)
      two_squares
      frame = Hostsim.capture_frame
      assert_equal [400, 300], [frame[:width], frame[:height]]
      assert_equal [255, 0, 0], pixel(frame, 200, 150), 'the near square in the middle'
      assert_equal [0, 255, 0], pixel(frame, 330, 150), 'the far square beside it'
      assert_equal [255, 255, 255], pixel(frame, 2, 2), 'the background'
      assert_equal 1.0, depth(frame, 2, 2)
      near = view.screen_coords([0, 0, 0]).z
      far = view.screen_coords([250, 500, 0]).z
      assert_in_delta near, depth(frame, 200, 150), 1e-5
      assert_in_delta far, depth(frame, 330, 150), 1e-5
      assert_operator near, :<, far
    end
  end

  class MatrixProbe
    attr_reader :seen

    def draw(view)
      view.draw_lines([0, 0, 0], [1, 1, 1])
      @seen = Hostsim.window.current_matrices
    end
  end

  # GL keeps single precision.
  def assert_matrix(want, got)
    assert_equal 16, got.size
    want.zip(got).each { |w, g| assert_in_delta w, g, 1e-6 * [1.0, w.abs].max }
  end

  def product(a, b) = Array.new(16) { |i| c, r = i.divmod(4); (0..3).sum { |k| a[k * 4 + r] * b[c * 4 + k] } }

  def test_a_tool_finds_the_hosts_program_and_uniforms_after_draw_lines
    start_host
    two_squares
    probe = MatrixProbe.new
    model.select_tool(probe)
    Hostsim.capture_frame
    proj, mv = view.matrices(400.0 / 300)
    assert probe.seen[:uniforms], 'u_ModelViewProjectionMatrix and u_ModelViewMatrix on the bound program'
    assert_matrix product(proj, mv), probe.seen[:mvp]
    assert_matrix mv, probe.seen[:model_view]
  end

  def test_a_captured_frame_holds_the_gl_state_around_the_tools_draw
    [[21, true], [16, false]].each do |version, shaders|
      start_host(version: version)
      two_squares
      model.select_tool(MatrixProbe.new)
      frame = Hostsim.capture_frame
      assert_equal [0, 0, 400, 300], frame[:gl_before]['viewport'].map(&:to_i)
      # The host's line leaves its program bound on the GLSL path.
      assert_equal shaders, frame[:gl_after]['program'][0] != 0, "host #{version}"
    end
  end

  def test_host_16_gives_the_projection_as_the_fixed_function_matrix
    start_host(version: 16)
    two_squares
    probe = MatrixProbe.new
    model.select_tool(probe)
    Hostsim.capture_frame
    assert_equal 0, probe.seen[:program]
    assert_matrix view.matrices(400.0 / 300)[0], probe.seen[:projection]
  end

  def test_write_image_writes_the_size_asked_for
    start_host
    two_squares
    Dir.mktmpdir do |dir|
      # 5000 wide is drawn in tiles; the middle must still be the near square.
      [[123, 77], [5000, 40], [64, 64]].each do |w, h|
        path = File.join(dir, "v#{w}x#{h}.png")
        assert view.write_image(path, w, h, true), "write #{w}x#{h}"
        pic = picture(path)
        assert_equal [w, h, 3], [pic[:width], pic[:height], pic[:channels]]
        assert_equal [255, 0, 0], picture_pixel(pic, w / 2, h / 2)
      end
      assert view.write_image(filename: File.join(dir, 'a.png'), width: 30, height: 20, transparent: true)
      pic = picture(File.join(dir, 'a.png'))
      assert_equal [30, 20, 4], [pic[:width], pic[:height], pic[:channels]]
      assert_equal [255, 255, 255, 0], picture_pixel(pic, 0, 0)
      assert view.write_image(File.join(dir, 'b.bmp'), 10, 10)
      assert_equal 'BM', File.binread(File.join(dir, 'b.bmp'), 2)
      assert view.write_image(File.join(dir, 'c.jpg'), 10, 10)
      assert_equal "\xFF\xD8".b, File.binread(File.join(dir, 'c.jpg'), 2)
      @errors_expected = true
      refute view.write_image(File.join(dir, 'd.tif'), 10, 10), 'an image type the stand-in cannot write'
      refute view.write_image(File.join(dir, 'e.png'), 0, 10)
      refute view.write_image(File.join(dir, 'no', 'such', 'f.png'), 10, 10)
      assert_equal %w[a.png b.bmp c.jpg v123x77.png v5000x40.png v64x64.png], Dir.children(dir).sort
    end
  end

  def test_write_image_gives_the_same_picture_after_other_sizes_and_settings
    start_host(File.join(EXAMPLES, 'house.json'))
    Dir.mktmpdir do |dir|
      # The offscreen buffers of one picture may serve the next: nothing of one may show in another.
      steps = [[:smooth, 300, 200, true], [:tiled, 5000, 40, true], [:sharp, 300, 200, false],
               [:smooth_again, 300, 200, true], [:sharp_again, 300, 200, false]]
      files = steps.to_h do |name, w, h, antialias|
        path = File.join(dir, "#{name}.bmp")
        assert view.write_image(path, w, h, antialias), name.to_s
        [name, File.binread(path)]
      end
      assert_equal files[:smooth], files[:smooth_again]
      assert_equal files[:sharp], files[:sharp_again]
      refute_equal files[:smooth], files[:sharp], 'antialiasing shows'
      assert view.write_image(filename: File.join(dir, 'clear.png'), width: 300, height: 200, transparent: true)
      assert_equal 0, picture_pixel(picture(File.join(dir, 'clear.png')), 0, 0)[3]
    end
  end

  def test_write_image_inside_a_tools_draw_keeps_the_frame
    start_host
    two_squares
    tool = Class.new do
      attr_accessor :path, :matrices

      def draw(view)
        view.draw_lines([0, 0, 0], [1, 1, 1])
        view.write_image(@path, 50, 40, true)
        @matrices = Hostsim.window.current_matrices
      end
    end.new
    Dir.mktmpdir do |dir|
      tool.path = File.join(dir, 'inside.png')
      model.select_tool(tool)
      frame = Hostsim.capture_frame
      assert_equal [255, 0, 0], pixel(frame, 200, 150)
      assert_equal [255, 255, 255], pixel(frame, 2, 2)
      assert_equal [50, 40], picture(tool.path).values_at(:width, :height)
      assert tool.matrices[:uniforms]
    end
  end

  def test_changing_the_scene_time_changes_the_picture
    start_host(File.join(EXAMPLES, 'house.json'))
    pages = model.pages
    pages.show_frame_at(0.0)
    first = Hostsim.capture_frame[:color]
    assert_equal 'Front', pages.selected_page.name
    # Front shows for 2 s, then the move into Corner takes its transition (the model's default, 2 s): at
    # 3 s the camera is half-way to Corner, which shows from 4 s.
    assert_equal ['Corner', 0.5], pages.show_frame_at(3.0).then { |p, r| [p.name, r] }
    middle = Hostsim.capture_frame[:color]
    pages.show_frame_at(4.5)
    corner = Hostsim.capture_frame[:color]
    assert_equal 'Corner', pages.selected_page.name
    assert_equal 'Dusk', model.styles.selected_style.name
    assert model.shadow_info['DisplayShadows']
    [[first, middle], [middle, corner], [first, corner]].each do |a, b|
      changed = a.zip(b).count { |p, q| p != q }
      assert_operator changed, :>, a.size / 10, 'a tenth of the pixels at least'
    end
    Hostsim.screenshot(File.join(HostsimTest.artifacts, 'house-corner.png'))
  end

  def test_invalidate_redraws_once_on_the_next_loop_iteration
    start_host
    two_squares
    assert Hostsim.run_until(2) { !view.hostsim_invalid? }, 'the first drawing'
    frames = view.hostsim_frames
    view.invalidate.invalidate
    assert view.hostsim_invalid?
    assert_equal frames, view.hostsim_frames, 'invalidate only asks for a redraw'
    Hostsim.iterate
    assert_equal frames + 1, view.hostsim_frames, 'two requests, one redraw'
    refute view.hostsim_invalid?
  end

  def test_resizing_the_window_changes_the_view_size_and_tells_view_observers
    start_host
    seen = []
    observer = Object.new
    observer.define_singleton_method(:onViewChanged) { |v| seen << [v.vpwidth, v.vpheight] }
    view.add_observer(observer)
    Hostsim.view_size = [320, 200]
    assert_equal [[320, 200]], seen
    assert_equal [320, 200], [view.vpwidth, view.vpheight]
    assert_equal [320, 200], Hostsim.capture_frame.values_at(:width, :height)
  end
end
