module Sketchup
  # Application observers hear of new, opened and activated models and of the quit.
  class AppObserver; end
  class ModelObserver; end
  class ViewObserver; end
  class EntitiesObserver; end
  class LayersObserver; end
  class MaterialsObserver; end
  class ShadowInfoObserver; end
  class RenderingOptionsObserver; end
  class ToolsObserver; end
  class PagesObserver; end
  class SelectionObserver; end
  class OptionsProviderObserver; end
  class DefinitionsObserver; end
  class EntityObserver; end

  # The host's list of extensions, by name or position.
  class ExtensionsManager
    include Enumerable

    def initialize
      @list = []
    end

    def each(&block) = @list.each(&block)
    def count = @list.size
    alias size count
    alias length count
    def keys = @list.map(&:name)
    def [](key) = key.is_a?(Integer) ? @list[key] : @list.find { |e| e.name == key.to_s || e.id == key.to_s }

    def hostsim_add(extension)
      @list << extension unless @list.include?(extension)
    end

    def hostsim_remove(name)
      @list.reject! { |e| e.name == name.to_s }
    end
  end

  @documents = []
  @active = nil
  @no_model = false
  @app = Object.new.extend(Hostsim::Observable)
  @status_text = ''
  @extensions = ExtensionsManager.new

  class << self
    # With no document the host answers false; older hosts answer nil once the last one was closed.
    def active_model = @active || @no_model
    # The active document for the stand-in's own use: nil when there is none.
    def hostsim_active = @active
    def hostsim_documents = @documents.dup

    def version = Hostsim.version_string

    # Up to version 15 XXYYYZZZ (major, minor, build); from 16 XXYZZZZZZZ.
    def version_number
      major, minor, build = Hostsim.version_string.split('.').map(&:to_i)
      major >= 16 ? major * 100_000_000 + minor.to_i * 10_000_000 + build.to_i : major * 1_000_000 + minor.to_i * 1000 + build.to_i
    end
    def major_version = Hostsim.version_string.to_i
    def is_pro? = true
    def app_name = 'SketchUp'
    def os_language = Hostsim.os_language
    def platform = :platform_osx # Linux takes the macOS branch of the host
    def temp_dir = Dir.tmpdir
    def extensions = @extensions
    # The host has no getter for the status bar; tests read it here.
    def hostsim_status_text = @status_text
    def send_action(action) = (Hostsim.actions << action.to_s; true)
    def debug_mode? = false

    def status_text=(text)
      @status_text = text.to_s
      Hostsim.status_history << @status_text
      @status_text
    end

    def set_status_text(text = '', _position = nil, *)
      self.status_text = text
      nil
    end

    # The folder of the host's resources for its language, ending with a slash.
    def get_resource_path(name = '')
      File.join(Hostsim.app_folder, 'Resources', os_language, name.to_s).then { |p| name.to_s.empty? ? "#{p.chomp('/')}/" : p }
    end

    def find_support_file(name, folder = '')
      path = File.join(Hostsim.app_folder, folder.to_s, name.to_s)
      File.exist?(path) ? path : nil
    end

    def add_observer(observer) = @app.add_observer(observer)
    def remove_observer(observer) = @app.remove_observer(observer)
    def hostsim_app_observers = @app.observers

    def register_extension(extension, load_at_start = false)
      @extensions.hostsim_add(extension)
      extension.check if load_at_start
      true
    end

    # Opens a model document and makes it the active one (a model already open is activated instead).
    # A file that cannot be read is reported and changes nothing.
    def open_file(path, *)
      full = File.expand_path(path.to_s)
      existing = @documents.find { |m| m.path == full }
      return hostsim_activate(existing) || true if existing
      model = Hostsim::ModelFile.load(full)
      hostsim_add_document(model)
      @app.notify(:onOpenModel, model)
      true
    rescue Hostsim::ModelFormatError => e
      Hostsim.report('Sketchup.open_file', e)
      UI.messagebox("Unable to open #{path}: #{e.message}")
      false
    end

    def file_new(*)
      model = Model.new
      hostsim_add_document(model)
      @app.notify(:onNewModel, model)
      self
    end

    def quit
      return if Hostsim.quitting?
      Hostsim.quitting!
      @app.notify(:onQuit)
      nil
    end

    def hostsim_add_document(model)
      @documents << model
      @active = model
      model.active_view.invalidate
      model
    end

    # A model built in memory opens as a document, as Sketchup.open_file opens one read from its file.
    def hostsim_open_model(model)
      hostsim_add_document(model)
      @app.notify(:onOpenModel, model)
      model
    end

    # Another open document becomes the active one, as a click on its window does.
    def hostsim_activate(model)
      raise ArgumentError, 'not an open document' unless @documents.include?(model)
      return false if @active.equal?(model)
      @active = model
      model.active_view.invalidate
      @app.notify(:onActivateModel, model)
      true
    end

    def hostsim_close(model)
      return unless @documents.delete(model)
      model.tools.select(nil)
      model.hostsim_closed!
      return unless @active.equal?(model)
      @active = @documents.last
      @no_model = Hostsim.since?(17) ? false : nil
      if @active
        @active.active_view.invalidate
        @app.notify(:onActivateModel, @active)
      end
    end

    # At start-up: the first document, then (after the extensions have loaded) its notification to the
    # observers that ask for it.
    def hostsim_startup(path)
      model = path ? Hostsim::ModelFile.load(File.expand_path(path)) : Model.new
      hostsim_add_document(model)
      model
    end

    def hostsim_startup_notifications
      callback = @active.path.empty? ? :onNewModel : :onOpenModel
      @app.observers.each do |o|
        next unless o.respond_to?(:expectsStartupModelNotifications) &&
                    Hostsim.protect("#{o.class}#expectsStartupModelNotifications") { o.expectsStartupModelNotifications }
        Hostsim.protect("#{o.class}##{callback}") { o.public_send(callback, @active) } if o.respond_to?(callback)
      end
    end

    def hostsim_reset
      @documents.each(&:hostsim_closed!)
      @documents = []
      @active = nil
      @no_model = false
      @app = Object.new.extend(Hostsim::Observable)
      @status_text = ''
      @extensions = ExtensionsManager.new
    end
  end
end

# An extension as the host registers it: a name and the loader file required to load it.
class SketchupExtension
  attr_accessor :name, :description, :version, :creator, :copyright, :id
  attr_reader :extension_path

  def initialize(name, path)
    @name = name.to_s
    @extension_path = path.to_s
    @id = @name
    @loaded = false
  end

  def loaded? = @loaded
  def load_on_start? = @loaded

  def check
    return true if @loaded
    Hostsim.protect("loading extension #{@name}") { require @extension_path }
    @loaded = true
  end

  def uncheck = false

  # For extensions the stand-in defines in Ruby itself, which have no loader file.
  def hostsim_loaded!
    @loaded = true
  end
end
