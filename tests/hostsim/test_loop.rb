require_relative 'helper'

class LoopTest < Minitest::Test
  include HostsimTest

  def setup = start_host

  def test_timers_fire_on_the_loop_in_time_order_and_stop
    log = []
    UI.start_timer(0.05) { log << :late }
    UI.start_timer(0.0) { log << :now }
    repeating = UI.start_timer(0.01, true) { log << :tick }
    assert_empty log, 'nothing runs before the loop does'
    assert Hostsim.run_until(2) { log.include?(:late) && log.count(:tick) >= 2 }
    assert_equal :now, log.first
    assert_operator log.count(:tick), :>=, 2
    assert_equal 1, log.count(:late), 'a one-shot timer fires once'
    UI.stop_timer(repeating)
    ticks = log.count(:tick)
    Hostsim.run(0.05)
    assert_equal ticks, log.count(:tick), 'a stopped timer no longer fires'
    assert_empty UI.hostsim_timers
  end

  def test_a_timer_may_stop_itself_and_start_another
    log = []
    id = nil
    id = UI.start_timer(0.0, true) do
      log << :first
      UI.stop_timer(id)
      UI.start_timer(0.0) { log << :second }
    end
    assert Hostsim.run_until(2) { log.size >= 2 }
    Hostsim.run(0.05)
    assert_equal %i[first second], log
  end

  def test_a_failing_timer_is_reported_and_the_loop_goes_on
    @errors_expected = true
    log = []
    UI.start_timer(0.0) { raise 'broken' }
    UI.start_timer(0.01) { log << :after }
    assert Hostsim.run_until(2) { log.any? }
    assert_equal [:after], log
    assert_match(/timer .*RuntimeError: broken/, Hostsim.errors.first)
  end

  def test_a_timer_that_runs_the_loop_is_not_run_again_inside_itself
    depth = 0
    deepest = 0
    UI.start_timer(0.0, true) do
      depth += 1
      deepest = [deepest, depth].max
      Hostsim.run(0.01)
      depth -= 1
    end
    assert Hostsim.run_until(2) { deepest.positive? }
    Hostsim.run(0.05)
    assert_equal 1, deepest
  end

  # As the host's: a modal window's loop holds the thread and the timers go on firing inside it, except
  # the one whose block opened the window.
  def test_timers_fire_while_a_native_modal_loop_runs
    log = []
    repeating = UI.start_timer(0.01, true) { log << :tick }
    Hostsim::Native.modal_loop(0.1)
    assert_operator log.count(:tick), :>=, 3, 'ticks inside a modal loop opened by a script'
    UI.stop_timer(repeating)
    log.clear
    opener = UI.start_timer(0.0, true) do
      log << :opened
      UI.start_timer(0.02) { log << :inside }
      Hostsim::Native.modal_loop(0.1)
      log << :closed
    end
    assert Hostsim.run_until(2) { log.include?(:closed) }
    UI.stop_timer(opener)
    assert_equal %i[opened inside closed], log.first(3), 'a timer opened the window; another fired inside it'
  end

  def test_run_until_answers_false_after_the_timeout
    started = Hostsim.clock
    refute Hostsim.run_until(0.05) { false }
    assert_operator Hostsim.clock - started, :>=, 0.05
    assert Hostsim.run_until(1) { true }
  end

  def test_start_timer_needs_a_block
    assert_raises(ArgumentError) { UI.start_timer(0.1) }
  end

  # A recording observer of every callback the test names.
  def recorder(log, *callbacks)
    Object.new.tap do |o|
      callbacks.each { |c| o.define_singleton_method(c) { |*args| log << [c, args.first.class.name.split('::').last.to_sym] } }
    end
  end

  def change_view_options_and_layers
    view.camera = Sketchup::Camera.new([0, -900, 100], [0, 0, 0], [0, 0, 1])
    model.rendering_options['DisplaySketchAxes'] = true
    model.shadow_info['DisplayShadows'] = true
    model.options['PageOptions']['ShowTransition'] = false
    model.layers.add('Walls').visible = false
  end

  def observe(log)
    view.add_observer(recorder(log, :onViewChanged))
    model.rendering_options.add_observer(recorder(log, :onRenderingOptionsChanged))
    model.shadow_info.add_observer(recorder(log, :onShadowInfoChanged))
    model.options['PageOptions'].add_observer(recorder(log, :onOptionsProviderChanged))
    model.layers.add_observer(recorder(log, :onLayerChanged))
  end

  EXPECTED = [%i[onViewChanged View], %i[onRenderingOptionsChanged RenderingOptions],
              %i[onShadowInfoChanged ShadowInfo], %i[onOptionsProviderChanged OptionsProvider]].freeze

  def test_notifications_come_inside_the_call_that_caused_them_by_default
    log = []
    observe(log)
    change_view_options_and_layers
    assert_equal EXPECTED + [%i[onLayerChanged Layers]], log
  end

  def test_deferred_view_and_options_notifications_come_from_the_loop_in_their_order
    Hostsim.deferred_notifications = true
    log = []
    observe(log)
    change_view_options_and_layers
    assert_equal [%i[onLayerChanged Layers]], log, 'only layer notifications at once'
    seen = nil
    UI.start_timer(0.0) { seen = log.dup }
    Hostsim.iterate
    assert_equal [%i[onLayerChanged Layers]], seen, 'due timers run before the deferred notifications'
    assert_equal [%i[onLayerChanged Layers]] + EXPECTED, log
    Hostsim.iterate
    assert_equal 5, log.size, 'each is delivered once'
  end

  def test_a_change_made_by_a_deferred_notification_is_delivered_on_the_next_iteration
    Hostsim.deferred_notifications = true
    log = []
    observer = Object.new
    observer.define_singleton_method(:onViewChanged) do |v|
      log << v.camera.eye.x
      v.camera = Sketchup::Camera.new([5, -900, 100], [0, 0, 0], [0, 0, 1]) if log.size == 1
    end
    view.add_observer(observer)
    view.camera = Sketchup::Camera.new([1, -900, 100], [0, 0, 0], [0, 0, 1])
    Hostsim.iterate
    assert_equal [1.0], log, 'the change the observer made waits'
    Hostsim.iterate
    assert_equal [1.0, 5.0], log
  end

  def test_quit_tells_the_app_observers_once_and_ends_the_loop
    quits = 0
    observer = Object.new
    observer.define_singleton_method(:onQuit) { quits += 1 }
    Sketchup.add_observer(observer)
    UI.start_timer(0.01) { Sketchup.quit }
    started = Hostsim.clock
    Hostsim.run(5)
    assert_operator Hostsim.clock - started, :<, 4
    Sketchup.quit
    assert_equal 1, quits
  end
end
