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
      Hostsim.run(0.02)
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
end
