# The SketchUp stand-in: `require "hostsim"` gives this Ruby interpreter the host's Ruby API (Sketchup, UI,
# Geom), an OpenGL view in an X11 window and the host's event loop. See hostsim/README.md.
require 'tmpdir'

module Hostsim
  ROOT = File.expand_path('..', __dir__)

  class HostCrash < StandardError; end

  @errors = []
  @status_history = []
  @messages = []
  @opened_urls = []
  @actions = []
  @panel_answers = []
  @messagebox_answer = nil
  @version_string = '21.0.391'
  @os_language = 'en-US'
  @view_size = [800, 600]
  @window = nil
  @window_mesh = nil
  @entity_id = 0
  @quitting = false
  @deferred_notifications = false
  @pending_notifications = []

  VERSIONS = { 14 => '14.1.1282', 15 => '15.3.331', 16 => '16.1.1451', 17 => '17.3.116', 18 => '18.0.16975',
               19 => '19.0.685', 20 => '20.0.373', 21 => '21.0.391' }.freeze

  class << self
    attr_reader :errors, :status_history, :messages, :opened_urls, :actions, :panel_answers, :version_string
    attr_accessor :messagebox_answer, :os_language, :window_mesh
    # Whether view and options notifications come from the event loop rather than inside their cause.
    attr_accessor :deferred_notifications

    def app_folder = File.join(ROOT, 'app')
    def clock = Process.clock_gettime(Process::CLOCK_MONOTONIC)
    def next_entity_id = (@entity_id += 1)
    def quitting? = @quitting

    def quitting!
      @quitting = true
    end

    # The host's version: a major number (14 ... 21) or a full version text.
    def version=(version)
      @version_string = version.is_a?(Integer) ? VERSIONS.fetch(version) { "#{version}.0.0" } : version.to_s
    end

    # Whether the host is version major.minor or newer.
    def since?(major, minor = 0)
      have = @version_string.split('.').map(&:to_i)
      (have[0] <=> major).then { |c| c.zero? ? have[1].to_i >= minor : c.positive? }
    end

    # Runs host-called Ruby code (observers, tools, timers, menus). An exception is reported as the host
    # reports it in its Ruby console and the host goes on; the block's value, or nil after a failure.
    def protect(what)
      yield
    rescue StandardError, ScriptError, SystemStackError => e
      report(what, e)
      nil
    end

    # Where the real host would crash: the run fails (as under --strict) and the caller gets an exception.
    def crash!(what)
      @errors << "host crash: #{what}"
      raise HostCrash, "the host would crash here: #{what} (host #{@version_string})"
    end

    def report(what, error)
      line = "#{what}: #{error.class}: #{error.message}"
      @errors << line
      warn "hostsim: error in #{line}"
      (error.backtrace || []).first(4).each { |l| warn "    #{l}" }
    end

    # The one window; opened on first use.
    def window
      @window ||= begin
        load_native
        Native::GLView.new(@view_size[0], @view_size[1], 'SketchUp (hostsim)')
      end
    end

    def window? = !@window.nil?

    def view_size = @window ? [@window.width, @window.height] : @view_size

    # Resizes the window; the active view redraws and its observers hear of it.
    def view_size=(size)
      @view_size = size.map(&:to_i)
      return unless @window
      @window.resize(*@view_size)
      view_resized
    end

    def screenshot(path)
      w, h, channels, pixels = window.screenshot
      Native.write_picture(path.to_s, w, h, channels, pixels)
      path
    end

    # Draws a frame now and returns what the window's back buffer held after the tool drew:
    # { width:, height:, color: [[r, g, b], ...], depth: [floats], gl_before:, gl_after: }, rows bottom-up;
    # gl_before and gl_after are the GL state (name => values) just before and after the tool's draw.
    def capture_frame
      view = Sketchup.hostsim_active.active_view
      color, depth, before, after = view.redraw(capture: true)
      w, h = view_size
      { width: w, height: h, color: color.unpack('C*').each_slice(3).to_a, depth: depth.unpack('f*'),
        gl_before: before, gl_after: after }
    end

    def load_native
      return if defined?(Native::GLView)
      dirs = [ENV['HOSTSIM_NATIVE'], File.join(ROOT, '..', 'build', 'hostsim')].compact
      file = dirs.map { |d| File.join(File.expand_path(d), 'hostsim_native.so') }.find { |f| File.exist?(f) }
      raise LoadError, "hostsim: hostsim_native.so not found (build it, or set HOSTSIM_NATIVE to its folder)" unless file
      require file
      # A native modal loop (a dialog's) holds the thread; the host's timers keep firing inside it.
      Native.modal_timers = -> { UI.hostsim_run_timers }
    end

    def defer_notification(object, callback, args)
      @pending_notifications << [object, callback, args]
      nil
    end

    # Delivers the notifications deferred so far, in the order they were raised; those raised while they
    # are delivered wait for the next iteration.
    def deliver_notifications
      pending = @pending_notifications
      @pending_notifications = []
      pending.each { |object, callback, args| object.hostsim_deliver(callback, args) }
      nil
    end

    # The event loop: due timers, deferred notifications, window events, GLib's main context (GTK and
    # wxWidgets), pending redraws.
    def iterate(wait = 0.0)
      UI.hostsim_run_timers
      deliver_notifications
      poll_window
      load_native
      Native.pump_glib(1000)
      view = Sketchup.hostsim_active&.active_view
      view.redraw if view&.hostsim_invalid? && !@quitting
      due = UI.hostsim_next_due
      wait = [wait, due - clock].min if due
      sleep(wait) if wait.positive?
    end

    # Runs the loop for `seconds` (until the host quits).
    def run(seconds)
      deadline = clock + seconds.to_f
      until @quitting
        left = deadline - clock
        break if left <= 0
        iterate([left, 0.004].min)
      end
      nil
    end

    # Runs the loop until the block answers true (true) or `timeout` seconds have passed (false).
    def run_until(timeout = 10)
      deadline = clock + timeout.to_f
      loop do
        return true if yield
        return false if clock >= deadline || @quitting
        iterate(0.002)
      end
    end

    # Back to a host that has just started, for tests that run several hosts in one process.
    def reset!
      Sketchup.hostsim_reset
      UI.hostsim_timers.clear
      UI.hostsim_menus.clear
      [@errors, @status_history, @messages, @opened_urls, @actions, @panel_answers].each(&:clear)
      @messagebox_answer = nil
      @quitting = false
      @deferred_notifications = false
      @pending_notifications = []
      @version_string = VERSIONS[21]
      @os_language = 'en-US'
      @window_mesh = nil
    end

    # Starts the host: the window's size, the first document (a model file or a new model).
    def start(model_path: nil, version: nil, size: nil, language: nil, deferred_notifications: nil)
      self.version = version if version
      @deferred_notifications = deferred_notifications unless deferred_notifications.nil?
      self.view_size = size if size
      @os_language = language if language
      model = Sketchup.hostsim_startup(model_path)
      window
      model
    end

    private

    def poll_window
      return unless @window
      @window.poll_events.each do |kind, _w, _h|
        case kind
        when :expose then Sketchup.hostsim_active&.active_view&.invalidate
        when :resize then view_resized
        when :close then Sketchup.quit
        end
      end
    end

    # View observers hear of a resize from host 19.2 on.
    def view_resized
      view = Sketchup.hostsim_active&.active_view
      return unless view
      view.invalidate
      view.notify(:onViewChanged, view) if since?(19, 2)
    end
  end
end

require_relative 'hostsim/observable'
require_relative 'hostsim/versioned'
require_relative 'hostsim/geom'
require_relative 'hostsim/color'
require_relative 'hostsim/entities'
require_relative 'hostsim/options'
require_relative 'hostsim/scenes'
require_relative 'hostsim/view'
require_relative 'hostsim/model'
require_relative 'hostsim/model_file'
require_relative 'hostsim/ui'
require_relative 'hostsim/sketchup'
require_relative 'hostsim/ambient_occlusion'
require_relative 'hostsim/setters'
