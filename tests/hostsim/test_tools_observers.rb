require_relative 'helper'

class ToolsAndObserversTest < Minitest::Test
  include HostsimTest

  # Logs every host callback it receives, with the receiver's label.
  class Recorder
    def initialize(label, log)
      @label = label
      @log = log
    end

    def respond_to_missing?(name, _private = false) = name.to_s.start_with?('on', 'activate', 'deactivate', 'suspend', 'resume', 'draw')

    def method_missing(name, *args)
      return super unless respond_to_missing?(name)
      @log << [@label, name, *args]
      nil
    end
  end

  def setup
    start_host
    @log = []
  end

  def names = @log.map { |label, callback, *| "#{label}.#{callback}" }

  def test_select_tool_activates_and_deactivates_before_it_returns
    a = Recorder.new(:a, @log)
    b = Recorder.new(:b, @log)
    model.tools.add_observer(Recorder.new(:tools, @log))
    model.select_tool(a)
    assert_equal %w[a.activate tools.onActiveToolChanged], names
    assert_equal [:a, :activate], @log.first, 'activate takes no arguments'
    assert_same a, model.tools.active_tool
    @log.clear
    model.select_tool(b)
    assert_equal %w[a.deactivate b.activate tools.onActiveToolChanged], names
    assert_same view, @log.first[2], 'deactivate gets the view'
    @log.clear
    model.select_tool(b)
    assert_equal %w[b.deactivate b.activate tools.onActiveToolChanged], names, 'selecting the active tool again'
    @log.clear
    model.select_tool(nil)
    assert_equal %w[b.deactivate tools.onActiveToolChanged], names
    assert_equal ['SelectionTool', 21_022], @log.last[3, 2]
    assert_nil model.tools.active_tool
  end

  def test_a_view_tool_suspends_and_resumes_the_active_tool
    tool = Recorder.new(:tool, @log)
    model.select_tool(tool)
    view.add_observer(Recorder.new(:view, @log))
    @log.clear
    model.tools.hostsim_with_view_tool { view.camera.set([10, -900, 50], [0, 0, 0], [0, 0, 1]) }
    assert_equal %w[tool.suspend view.onViewChanged tool.resume], names
    @log.clear
    other = Recorder.new(:other, @log)
    model.tools.push_tool(other)
    model.tools.pop_tool
    assert_equal %w[tool.suspend other.activate other.deactivate tool.resume], names
  end

  def test_the_active_tool_draws_on_every_redraw
    tool = Recorder.new(:tool, @log)
    model.select_tool(tool)
    @log.clear
    frames = view.hostsim_frames
    Hostsim.run_until(2) { !view.hostsim_invalid? }
    view.invalidate
    Hostsim.run_until(2) { !view.hostsim_invalid? }
    draws = @log.select { |_, callback| callback == :draw }
    assert_operator draws.size, :>=, 2
    assert_equal view.hostsim_frames - frames, draws.size
    assert(draws.all? { |entry| entry[2].equal?(view) })
  end

  def test_save_tells_pre_save_then_save_and_keeps_what_pre_save_wrote
    writer = Object.new
    log = @log
    writer.define_singleton_method(:onPreSaveModel) do |m|
      log << [:writer, :onPreSaveModel, File.exist?(m.path)]
      m.set_attribute('Ext', 'stored', 42)
    end
    model.add_observer(writer)
    model.add_observer(Recorder.new(:second, @log))
    Dir.mktmpdir do |dir|
      path = File.join(dir, 'saved.json')
      guid = model.guid
      model.set_attribute('Ext', 'x', 1)
      assert model.save(path)
      assert_equal %w[writer.onPreSaveModel second.onPreSaveModel second.onSaveModel], names
      refute @log.first[2], 'pre-save comes before the file is written'
      refute_equal guid, model.guid, 'a changed model gets a new GUID when saved'
      guid = model.guid
      model.save
      assert_equal guid, model.guid, 'an unchanged model keeps its GUID'
      Sketchup.open_file(File.join(EXAMPLES, 'still-life.json'))
      Sketchup.open_file(path)
      assert_equal 42, model.get_attribute('Ext', 'stored')
      assert_equal guid, model.guid
    end
  end

  def test_app_observers_hear_of_new_open_activate_close_and_quit
    Sketchup.add_observer(Recorder.new(:app, @log))
    first = model
    Sketchup.file_new
    second = model
    Sketchup.open_file(File.join(EXAMPLES, 'house.json'))
    third = model
    Sketchup.hostsim_activate(first)
    second.close
    first.close
    Sketchup.quit
    assert_equal %w[app.onNewModel app.onOpenModel app.onActivateModel app.onActivateModel app.onQuit], names
    assert_equal [second, third, first, third], @log.first(4).map { |entry| entry[2] }
    assert_same third, Sketchup.active_model
    refute first.valid?
    assert third.valid?
  end

  def test_startup_notifications_go_to_the_observers_that_ask_for_them
    asks = Recorder.new(:asks, @log)
    asks.define_singleton_method(:expectsStartupModelNotifications) { true }
    Sketchup.add_observer(asks)
    Sketchup.add_observer(Recorder.new(:silent, @log))
    Sketchup.hostsim_startup_notifications
    assert_equal %w[asks.onNewModel], names
    start_host(File.join(EXAMPLES, 'house.json'))
    Sketchup.add_observer(asks)
    Sketchup.hostsim_startup_notifications
    assert_equal %w[asks.onNewModel asks.onOpenModel], names
  end

  def test_observers_run_in_the_order_added_and_a_failing_one_does_not_stop_the_others
    @errors_expected = true
    failing = Object.new
    failing.define_singleton_method(:onRenderingOptionsChanged) { |*| raise 'observer bug' }
    model.rendering_options.add_observer(Recorder.new(:first, @log))
    model.rendering_options.add_observer(failing)
    model.rendering_options.add_observer(Recorder.new(:third, @log))
    model.rendering_options['DisplaySketchAxes'] = true
    assert_equal %w[first.onRenderingOptionsChanged third.onRenderingOptionsChanged], names
    assert_same model.rendering_options, @log.first[2]
    assert_match(/observer bug/, Hostsim.errors.first)
    @log.clear
    model.rendering_options['DisplaySketchAxes'] = true
    assert_empty @log, 'writing the same value changes nothing'
  end

  def test_option_material_and_view_changes_reach_their_observers
    model.shadow_info.add_observer(Recorder.new(:shadows, @log))
    model.materials.add_observer(Recorder.new(:materials, @log))
    view.add_observer(Recorder.new(:view, @log))
    model.pages.add_observer(Recorder.new(:pages, @log))
    model.shadow_info['DisplayShadows'] = true
    brick = model.materials.add('Brick')
    brick.color = [200, 10, 10]
    model.materials.remove(brick)
    view.camera = Sketchup::Camera.new([0, -500, 0], [0, 0, 0], [0, 0, 1])
    model.pages.add('One')
    assert_equal %w[shadows.onShadowInfoChanged materials.onMaterialAdd materials.onMaterialChange
                    materials.onMaterialRemove view.onViewChanged pages.onElementAdded], names
    assert_same brick, @log[2][3]
  end

  # The layer observers' onLayerChanged came with host 14.
  def test_layer_visibility_reaches_layer_observers_from_host_14_on
    [[13, []], [14, %w[layers.onLayerChanged]], [21, %w[layers.onLayerChanged]]].each do |version, expected|
      start_host(version: version)
      @log.clear
      layer = model.layers.add('Walls')
      model.layers.add_observer(Recorder.new(:layers, @log))
      layer.visible = false
      assert_equal expected, names, "host #{version}"
      refute layer.visible?
    end
  end

  def test_menus_run_their_items_and_answer_their_validation
    menu = UI.menu('Plugins')
    assert_same UI.menu('Extensions'), menu
    clicked = 0
    id = menu.add_item('Limnex') { clicked += 1 }
    menu.set_validation_proc(id) { MF_CHECKED }
    menu.hostsim_click('Limnex')
    assert_equal 1, clicked
    assert_equal MF_CHECKED, menu.hostsim_state('Limnex')
  end

  def test_host_information
    assert_equal '21.0.391', Sketchup.version
    Hostsim.version = 16
    assert_equal 16, Sketchup.version.split('.').first.to_i
    assert_equal 'en-US', Sketchup.os_language
    resources = Sketchup.get_resource_path('')
    assert resources.end_with?('/')
    styles = File.join(File.dirname(File.dirname(resources.chomp('/'))), 'Styles')
    assert File.directory?(styles), 'the host styles folder is two levels above the resource path'
    Sketchup.status_text = 'Processing: 0%'
    assert_equal 'Processing: 0%', Sketchup.hostsim_status_text
    ext = SketchupExtension.new('Sibling', File.join(DATA, 'sibling_loader'))
    Sketchup.register_extension(ext, true)
    assert_same ext, Sketchup.extensions['Sibling']
    assert ext.loaded?
    assert defined?(HostsimSiblingLoaded)
    assert_nil Sketchup.extensions['Nobody']
    %w[AttributeDictionary AttributeDictionaries Entity Drawingelement ComponentDefinition ComponentInstance
       DefinitionList Group Face Edge ConstructionPoint SectionPlane Model Image Vertex Material Color].each do |name|
      assert Sketchup.const_defined?(name), "Sketchup::#{name}"
    end
    %w[Transformation Point3d Vector3d].each { |name| assert Geom.const_defined?(name), "Geom::#{name}" }
  end
end
