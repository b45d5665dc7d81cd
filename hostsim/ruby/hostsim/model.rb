module Sketchup
  # The active tool and the tools suspended under it. Ruby tools answer the host's callbacks when they
  # define them; select_tool runs deactivate and activate before it returns.
  class Tools
    include Hostsim::Observable

    RUBY_TOOL = ['RubyTool', 50_001].freeze
    SELECTION_TOOL = ['SelectionTool', 21_022].freeze

    attr_reader :model

    def initialize(model)
      @model = model
      @stack = []
    end

    def active_tool = @stack.last
    def active_tool_name = (active_tool ? RUBY_TOOL : SELECTION_TOOL)[0]
    def active_tool_id = (active_tool ? RUBY_TOOL : SELECTION_TOOL)[1]

    def select(tool)
      view = model.active_view
      leaving = @stack
      @stack = []
      leaving.reverse_each { |t| call(t, :deactivate, view) }
      if tool
        @stack = [tool]
        call(tool, :activate)
      end
      changed
    end

    def push_tool(tool)
      view = model.active_view
      call(active_tool, :suspend, view) if active_tool
      @stack.push(tool)
      call(tool, :activate)
      changed
    end

    def pop_tool
      return false if @stack.empty?
      view = model.active_view
      call(@stack.pop, :deactivate, view)
      call(active_tool, :resume, view) if active_tool
      changed
    end

    # A view tool used for a moment (orbiting with the middle button): the Ruby tool is suspended
    # around the camera change and resumed after it.
    def hostsim_with_view_tool
      view = model.active_view
      tool = active_tool
      call(tool, :suspend, view) if tool
      yield
      call(tool, :resume, view) if tool && active_tool.equal?(tool)
      nil
    end

    def hostsim_drop
      @stack = []
    end

    private

    def call(tool, callback, *args)
      return unless tool.respond_to?(callback)
      Hostsim.protect("#{tool.class}##{callback}") { tool.public_send(callback, *args) }
    end

    def changed
      notify(:onActiveToolChanged, self, active_tool_name, active_tool_id)
      model.active_view.invalidate
      true
    end
  end

  class Selection
    include Enumerable
    include Hostsim::Observable

    def initialize(model)
      @model = model
      @items = []
    end

    def each(&block) = @items.dup.each(&block)
    def count = @items.size
    alias size count
    alias length count
    def empty? = @items.empty?
    def clear = @items.clear
    def add(*entities) = (@items |= entities.flatten).size
    def model = @model
  end

  # One open document: geometry, scenes, styles, options and the view that shows it.
  class Model < Entity
    attr_reader :guid, :path, :entities, :layers, :materials, :definitions, :options, :rendering_options,
                :shadow_info, :styles, :pages, :tools, :selection
    attr_accessor :description

    def initialize
      super(nil)
      @model = self
      @guid = SecureRandom.uuid
      @path = ''
      @modified = false
      @description = ''
      @layers = Layers.new(self)
      @materials = Materials.new(self)
      @entities = Entities.new(self)
      @definitions = DefinitionList.new(self)
      @options = OptionsManager.new(self)
      @rendering_options = RenderingOptions.new(self)
      @shadow_info = ShadowInfo.new(self)
      @styles = Styles.new(self)
      @view = View.new(self)
      @pages = Pages.new(self)
      @tools = Tools.new(self)
      @selection = Selection.new(self)
    end

    def active_view = @view
    def active_entities = @entities
    def modified? = @modified
    def title = @path.empty? ? '' : File.basename(@path, '.*')
    def name = title
    def select_tool(tool) = @tools.select(tool)
    # Kept until the geometry changes: every frame fits its clip planes around it.
    def bounds
      @bounds ||= Geom::BoundingBox.new.add(@entities.flat_map { |e| e.respond_to?(:points) ? e.points : [] })
    end
    def number_faces = @entities.count { |e| e.is_a?(Face) }
    def get_datum = 'WGS84'

    def modified!
      @modified = true
    end

    def geometry_changed!
      @bounds = nil
      @view&.geometry_changed!
    end

    def appearance_changed!
      @view&.invalidate
    end

    def start_operation(_name, *_flags)
      notify(:onTransactionStart, self)
      true
    end

    def commit_operation
      notify(:onTransactionCommit, self)
      true
    end

    def abort_operation
      notify(:onTransactionAbort, self)
      true
    end

    # Saving tells the observers first, so that extensions can store their data in the model; a model
    # changed since it was last saved (before this save began) gets a new GUID, as the host gives it.
    def save(path = nil)
      path = path.to_s if path
      path = @path if path.nil? || path.empty?
      raise ArgumentError, 'the model has no file yet; save needs a path' if path.nil? || path.empty?
      changed = @modified
      notify(:onPreSaveModel, self)
      @guid = SecureRandom.uuid if changed
      Hostsim::ModelFile.save(self, path)
      @path = File.expand_path(path)
      @modified = false
      notify(:onSaveModel, self)
      true
    end

    def save_copy(path)
      Hostsim::ModelFile.save(self, path.to_s)
      true
    end

    def close(_ignore_changes = false)
      Sketchup.hostsim_close(self)
      true
    end

    def hostsim_loaded(path, guid)
      @path = path
      @guid = guid if guid
      @modified = false
    end

    def hostsim_closed!
      @tools.hostsim_drop
      invalidate_entity!
    end
  end
end
