# What the stand-in does differently by the host version it is started as, and the answers of the host's API
# that older and newer hosts share.
require_relative 'helper'

class VersionsTest < Minitest::Test
  include HostsimTest

  def test_the_version_number_has_the_layout_of_its_host
    [['14.1.1282', 14_002_282], ['15.3.331', 15_003_331], ['16.1.1451', 1_610_001_451],
     ['21.0.391', 2_100_000_391]].each do |version, number|
      Hostsim.version = version
      assert_equal number, Sketchup.version_number, version
    end
  end

  def test_the_host_has_no_status_text_getter
    start_host
    refute Sketchup.respond_to?(:status_text)
    assert_equal 'Done', Sketchup.send(:status_text=, 'Done')
    assert_equal 'Done', Sketchup.hostsim_status_text
    assert_nil Sketchup.set_status_text('Other')
    assert_equal %w[Done Other], Hostsim.status_history
  end

  def test_a_model_never_saved_has_an_empty_title
    start_host
    assert_equal '', model.title
    Dir.mktmpdir do |dir|
      model.save(File.join(dir, 'named.json'))
      assert_equal 'named', model.title
    end
  end

  # Without a document the host answers false; older hosts answer nil after the last one was closed.
  def test_with_no_model_the_active_model_is_false_or_on_older_hosts_nil_after_a_close
    [[21, false], [17, false], [16, nil], [14, nil]].each do |version, after_close|
      start_host(version: version)
      Sketchup.hostsim_reset
      assert_equal false, Sketchup.active_model, "host #{version} before any document"
      start_host(version: version)
      model.close
      if after_close.nil?
        assert_nil Sketchup.active_model, "host #{version} after a close"
      else
        assert_equal false, Sketchup.active_model, "host #{version} after a close"
      end
    end
  end

  def test_before_host_19_showing_a_frame_without_scenes_crashes_the_host
    [[18, true], [19, false], [21, false]].each do |version, crashes|
      start_host(version: version)
      if crashes
        assert_raises(Hostsim::HostCrash) { model.pages.show_frame_at(1.0) }
        assert_equal ['host crash: Pages#show_frame_at with no scenes'], Hostsim.errors
        Hostsim.errors.clear
      else
        assert_nil model.pages.show_frame_at(1.0)
      end
      model.pages.add('One')
      assert_equal 'One', model.pages.show_frame_at(1.0).first.name, "host #{version} with a scene"
    end
  end

  def test_view_observers_hear_of_a_resize_from_host_19_2
    [['19.0.685', 0], ['19.2.222', 1], [21, 1]].each do |version, expected|
      start_host(version: version)
      seen = 0
      observer = Object.new
      observer.define_singleton_method(:onViewChanged) { |_v| seen += 1 }
      view.add_observer(observer)
      Hostsim.view_size = [320, 200]
      assert_equal expected, seen, "host #{version}"
      assert_equal [320, 200], [view.vpwidth, view.vpheight]
    end
  end

  def test_rendering_options_have_the_keys_of_their_host_and_refuse_others
    start_host(version: 14)
    ro = model.rendering_options
    assert_nil ro['DisplaySectionCuts']
    refute_includes ro.keys, 'DisplaySectionCuts'
    refute ro.has_key?('DisplaySectionCuts')
    assert_raises(ArgumentError) { ro['DisplaySectionCuts'] = false }
    assert_equal true, ro['DisplaySectionPlanes']
    start_host(version: 15)
    assert_equal true, model.rendering_options['DisplaySectionCuts']
    assert_equal false, model.rendering_options.send(:[]=, 'DisplaySectionCuts', false)
    [14, 21].each do |version|
      start_host(version: version)
      assert_raises(ArgumentError) { model.rendering_options['NoSuchOption'] = 1 }
      assert_nil model.rendering_options['NoSuchOption']
    end
  end

  def test_a_style_with_options_the_host_lacks_is_selected_with_the_others
    start_host(version: 14)
    style = model.styles.hostsim_add(Sketchup::Style.new(model, 'Newer', { 'DisplaySectionCuts' => false,
                                                                          'DisplaySketchAxes' => true }))
    model.styles.selected_style = style
    assert_equal true, model.rendering_options['DisplaySketchAxes']
    assert_nil model.rendering_options['DisplaySectionCuts']
  end

  def test_setters_answer_the_new_value
    start_host(File.join(EXAMPLES, 'house.json'))
    page = model.pages[1]
    layer = model.layers.add('Walls')
    camera = Sketchup::Camera.new([0, -900, 100], [0, 0, 0], [0, 0, 1])
    [[page, :delay_time=, 3, 3.0], [page, :transition_time=, -1, -1.0], [page, :include_in_animation=, nil, false],
     [model.pages, :selected_page=, page, page], [layer, :visible=, nil, false], [layer, :name=, :Outer, 'Outer'],
     [model.styles, :selected_style=, 'Dusk', model.styles['Dusk']], [model.shadow_info, :[]=, ['Light', 60], 60],
     [view.camera, :fov=, 50, 50.0]].each do |object, setter, value, expected|
      args = value.is_a?(Array) ? value : [value]
      assert_equal expected, object.send(setter, *args), "#{object.class}##{setter}"
    end
    assert_equal camera.eye, view.send(:camera=, camera).eye
  end
end
