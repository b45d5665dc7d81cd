require_relative 'helper'

class SiblingTest < Minitest::Test
  include HostsimTest

  def setup
    start_host(File.join(EXAMPLES, 'still-life.json'))
    @sibling = Hostsim::AmbientOcclusion.install(registered_name: 'Shade Sibling', module_name: 'ShadeSibling')
  end

  # A render has ended once its timer stopped: no report can follow.
  def ended?(job) = !UI.hostsim_timers.key?(job[:timer])

  def teardown
    Hostsim::AmbientOcclusion.fault = nil
  end

  def test_it_is_found_through_the_extension_list_and_answers_the_api
    assert Sketchup.extensions['Shade Sibling']
    sibling = Object.const_get('ShadeSibling')
    assert sibling.respond_to?('initializeAPI')
    assert sibling.initializeAPI('Limnex', nil)
    assert_equal ['Limnex'], sibling.clients
    presets = sibling.getPresets
    assert_equal 2, presets.count
    assert_equal 'Soft', File.basename(presets.at(0), '.*')
  end

  def test_a_render_reports_progress_on_later_ticks_and_writes_the_image_first
    Dir.mktmpdir do |dir|
      path = File.join(dir, 'ao.png')
      reports = []
      callback = lambda do |progress, id|
        reports << [progress, id, File.exist?(path)]
        true
      end
      job = @sibling.renderFrameStart(path, { 'resolution' => [160, 90] }, callback, 7)
      assert_kind_of Integer, job
      assert_operator job, :>=, 0
      assert_empty reports, 'nothing is reported inside the request'
      assert Hostsim.run_until(3) { reports.last&.first == 1.0 }
      assert_equal [0.2, 0.4, 0.6, 0.8, 1.0], reports.map(&:first)
      assert(reports.all? { |_, id, _| id == 7 })
      assert_equal [false, false, false, false, true], reports.map(&:last)
      pic = picture(path)
      assert_equal [160, 90], pic.values_at(:width, :height)
      greys = pic[:pixels].uniq
      assert(greys.all? { |r, g, b| r == g && g == b }, 'a grey shading image')
      assert_includes greys, [255, 255, 255], 'open surfaces and background stay white'
      assert(greys.any? { |r, _, _| r < 200 }, 'corners are shaded')
      FileUtils.cp(path, File.join(HostsimTest.artifacts, 'sibling-shading.png'))
    end
  end

  def test_a_callback_that_answers_false_ends_the_render
    Dir.mktmpdir do |dir|
      path = File.join(dir, 'ao.bmp')
      calls = 0
      @sibling.renderFrameStart(path, { 'resolution' => [20, 20] }, ->(_p, _id) { (calls += 1) && false }, 1)
      assert Hostsim.run_until(3) { ended?(@sibling.requests.last) }, 'the render ends'
      assert_equal 1, calls
      refute File.exist?(path)
    end
  end

  def test_requests_it_cannot_render_answer_false
    cb = ->(*) { true }
    refute @sibling.renderFrameStart(nil, { 'resolution' => [10, 10] }, cb, 1)
    refute @sibling.renderFrameStart('/tmp/x.png', {}, cb, 1)
    refute @sibling.renderFrameStart('/tmp/x.png', { 'resolution' => [10.0, 10] }, cb, 1)
    refute @sibling.renderFrameStart('/tmp/x.png', { 'resolution' => [10, 10] }, nil, 1)
  end

  def test_its_faults_answer_nil_fall_silent_or_write_the_wrong_size
    Dir.mktmpdir do |dir|
      cb = ->(*) { true }
      Hostsim::AmbientOcclusion.fault = :answer_nil
      assert_nil @sibling.renderFrameStart(File.join(dir, 'a.png'), { 'resolution' => [16, 8] }, cb, 1)

      Hostsim::AmbientOcclusion.fault = :stall
      reports = []
      path = File.join(dir, 'stall.png')
      @sibling.renderFrameStart(path, { 'resolution' => [16, 8] }, ->(p, _) { (reports << p) && true }, 2)
      assert Hostsim.run_until(3) { ended?(@sibling.requests.last) }, 'the stalled render falls silent'
      assert_equal [0.2], reports
      refute File.exist?(path)

      Hostsim::AmbientOcclusion.fault = :wrong_size
      path = File.join(dir, 'narrow.png')
      done = false
      @sibling.renderFrameStart(path, { 'resolution' => [16, 8] }, ->(p, _) { (done = p == 1.0) || true }, 3)
      assert Hostsim.run_until(3) { done }
      assert_equal [15, 8], picture(path).values_at(:width, :height)
      assert_raises(ArgumentError) { Hostsim::AmbientOcclusion.fault = :sulk }
    end
  end

  def test_uninstalling_takes_it_away
    Hostsim::AmbientOcclusion.uninstall(registered_name: 'Shade Sibling', module_name: 'ShadeSibling')
    assert_nil Sketchup.extensions['Shade Sibling']
    refute Object.const_defined?('ShadeSibling')
  end
end
