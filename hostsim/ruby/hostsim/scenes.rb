require 'json'

module Sketchup
  # Eye, target and up; perspective with a vertical field of view in degrees, or parallel with a height.
  class Camera
    attr_reader :eye, :target, :up, :fov

    def initialize(eye = [0, -1000, 500], target = [0, 0, 0], up = [0, 0, 1], perspective = true, fov = 35.0)
      @perspective = perspective ? true : false
      @fov = fov.to_f
      @height = nil
      @owner = nil
      assign(eye, target, up)
    end

    def set(eye, target, up)
      assign(eye, target, up)
      changed!
      self
    end

    def direction = (@target - @eye).normalize
    def xaxis = direction.cross(@up).normalize
    def yaxis = @up
    def zaxis = direction.reverse
    def perspective? = @perspective
    def aspect_ratio = 0.0
    def image_width = 0.0
    def focal_length = 0.0
    def description = ''

    def perspective=(value)
      @height = height unless value
      @perspective = value ? true : false
      changed!
    end

    def fov=(degrees)
      @fov = degrees.to_f
      changed!
    end

    # Parallel projection: the visible height in model units; derived from the field of view until set.
    def height = @height || 2.0 * (@target - @eye).length * Math.tan(@fov * Math::PI / 360.0)

    def height=(value)
      @height = value.to_f
      changed!
    end

    def copy = Camera.new(@eye, @target, @up, @perspective, @fov).tap { |c| c.height = @height if @height }

    # Between two cameras, for scene transitions.
    def self.interpolate(a, b, t)
      mix = ->(p, q) { Geom::Point3d.new(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t) }
      up = Geom::Vector3d.new(mix.call(a.up, b.up).to_a)
      up = a.up unless up.valid?
      Camera.new(mix.call(a.eye, b.eye), mix.call(a.target, b.target), up, t < 0.5 ? a.perspective? : b.perspective?,
                 a.fov + (b.fov - a.fov) * t)
    end

    def hostsim_owner=(owner)
      @owner = owner
    end

    def to_h = { 'eye' => @eye.to_a, 'target' => @target.to_a, 'up' => @up.to_a, 'perspective' => @perspective,
                 'fov' => @fov }.tap { |h| h['height'] = @height if @height }

    def self.from_h(h)
      c = Camera.new(h.fetch('eye'), h.fetch('target'), h.fetch('up', [0, 0, 1]), h.fetch('perspective', true),
                     h.fetch('fov', 35.0))
      c.height = h['height'].to_f if h['height']
      c
    end

    private

    def assign(eye, target, up)
      eye = Geom::Point3d.new(eye.to_a)
      target = Geom::Point3d.new(target.to_a)
      dir = target - eye
      raise ArgumentError, 'camera eye and target are the same point' unless dir.valid?
      up = Geom::Vector3d.new(up.to_a)
      @eye = eye
      @target = target
      # Keep up perpendicular to the line of sight, as the host does; an up that already is stays as it
      # is, so that a camera read back from a file is the camera that was saved.
      if (up.length - 1.0).abs < 1e-12 && up.dot(dir).abs < 1e-9 * dir.length
        @up = up
        return
      end
      side = dir.cross(up)
      side = dir.cross(Geom::Vector3d.new(0, 1, 0)) unless side.valid?
      @up = side.cross(dir).normalize
    end

    def changed!
      @owner&.camera_changed(self)
    end
  end

  class Style < Entity
    attr_reader :name, :description, :settings, :path

    def initialize(model, name, settings = {}, description = '', path = nil)
      super(model)
      @name = name
      @settings = settings
      @description = description
      @path = path
    end

    def name=(value)
      @name = value.to_s
      touch_model!
    end

    def description=(value)
      @description = value.to_s
      touch_model!
    end
  end

  # Styles: the selected one's rendering options are the model's.
  class Styles < Entity
    include Enumerable

    attr_reader :selected_style

    def initialize(model)
      super(model)
      @list = [Style.new(model, 'Default Style', {}, 'The default look')]
      @selected_style = @list.first
    end

    def each(&block) = @list.dup.each(&block)
    def count = @list.size
    alias size count
    alias length count
    def [](key) = key.is_a?(Integer) ? @list[key] : @list.find { |s| s.name == key.to_s }
    def active_style = @selected_style
    def active_style_changed = false

    def selected_style=(style)
      style = self[style] unless style.is_a?(Style)
      raise ArgumentError, 'no such style' unless style && @list.include?(style)
      @selected_style = style
      # A style saved by a newer host may hold options this one does not have.
      ro = model.rendering_options
      style.settings.each { |key, value| ro[key] = value if ro.has_key?(key) }
      model.modified!
      model.appearance_changed!
      style
    end

    # Reads a style file: a JSON object with "name", "description" and "rendering_options"; any other file
    # becomes a style named after the file with the current look.
    def add_style(path, select)
      path = path.to_s
      return false unless File.file?(path)
      name, description, settings = begin
        Hostsim::StyleFile.read(path)
      rescue Hostsim::ModelFormatError, SystemCallError => e
        Hostsim.report('Styles#add_style', e)
        return false
      end
      style = self[name]
      unless style
        style = Style.new(model, name, settings, description, path)
        @list << style
        model.modified!
      end
      self.selected_style = style if select
      true
    end

    def purge_unused
      used = model.pages.map(&:style).compact
      @list.select! { |s| s.equal?(@selected_style) || used.any? { |u| u.equal?(s) } }
      true
    end

    def update_selected_style
      model.rendering_options.each { |k, v| @selected_style.settings[k] = v }
      true
    end

    def hostsim_add(style)
      @list << style
      style
    end

    def hostsim_select_quietly(style)
      @selected_style = style
    end
  end

  class Page < Entity
    attr_reader :name, :camera, :style
    attr_accessor :description, :shadow_values

    def initialize(model, name)
      super(model)
      @name = name
      @delay_time = -1.0
      @transition_time = -1.0
      @camera = model.active_view.camera.copy
      @style = model.styles.selected_style
      @use_camera = true
      @use_style = true
      @use_shadow_info = false
      @shadow_values = nil
      @in_animation = true
      @description = ''
    end

    # A scene left out of the animation shows its name in parentheses, as the host's tabs do; older hosts
    # tell it only that way, the query came with version 18.
    def label = @in_animation ? @name : "(#{@name})"
    def hostsim_in_animation? = @in_animation
    def include_in_animation? = @in_animation
    def delay_time = @delay_time
    def transition_time = @transition_time
    def use_camera? = @use_camera
    def use_style? = @use_style
    def use_shadow_info? = @use_shadow_info
    def shadow_info = @shadow_values

    def name=(value)
      change { @name = value.to_s }
    end

    def delay_time=(value)
      change { @delay_time = value.to_f }
    end

    def transition_time=(value)
      change { @transition_time = value.to_f }
    end

    def camera=(cam)
      change { @camera = cam.copy }
    end

    def style=(style)
      change { @style = style }
    end

    def use_camera=(value)
      change { @use_camera = value ? true : false }
    end

    def use_style=(value)
      change { @use_style = value ? true : false }
    end

    def use_shadow_info=(value)
      change { @use_shadow_info = value ? true : false }
    end

    def include_in_animation=(value)
      self.hostsim_include_in_animation = value
    end
    Hostsim::Versioned.since(self, 18, :include_in_animation?, :include_in_animation=)

    # The scene panel's check box, which every host has.
    def hostsim_include_in_animation=(value)
      change { @in_animation = value ? true : false }
    end

    def update(_flags = nil)
      change do
        @camera = model.active_view.camera.copy
        @style = model.styles.selected_style
      end
      true
    end

    private

    def change
      yield
      touch_model!
      model.pages.notify(:onContentsModified, model.pages)
    end
  end

  # Scenes. A scene's transition time is the time it takes to move to that scene: the animation shows the
  # first scene for its delay, then moves to the next scene during that scene's transition, and so on;
  # negative times take the model's defaults, and with transitions switched off the moves take no time.
  class Pages < Entity
    include Enumerable

    # Times handed in come through single-precision sums; the boundaries of a scene tolerate that.
    EPSILON = 1e-4

    attr_reader :selected_page

    def initialize(model)
      super(model)
      @list = []
      @selected_page = nil
    end

    def each(&block) = @list.dup.each(&block)
    def count = @list.size
    alias size count
    alias length count
    def [](key) = key.is_a?(Integer) ? @list[key] : @list.find { |p| p.name == key.to_s }

    def add(name = nil, _flags = nil, index = -1)
      name = name ? name.to_s : "Scene #{@list.size + 1}"
      page = Page.new(model, name)
      index = index.to_i
      index.negative? || index > @list.size ? @list << page : @list.insert(index, page)
      @selected_page = page
      model.modified!
      notify(:onElementAdded, self, page)
      page
    end

    def erase(page)
      return false unless @list.delete(page)
      @selected_page = @list.first if @selected_page.equal?(page)
      page.invalidate_entity!
      model.modified!
      notify(:onElementRemoved, self, page)
      true
    end

    def selected_page=(page)
      page = self[page] unless page.is_a?(Page)
      raise ArgumentError, 'no such scene' unless page && @list.include?(page)
      show(page, page.camera)
    end

    # Every scene's delay and every move between them; the first scene is where the animation starts, so
    # the move into it is not part of the time.
    def slideshow_time
      scenes = animated
      scenes.each_with_index.sum { |p, i| delay_of(p) + (i.positive? ? transition_of(p) : 0.0) }
    end

    # Shows the animation at `seconds`: a scene during its delay, a camera between two scenes during the
    # move into the second (the scene being moved to counts as selected). Returns [scene, ratio] or nil.
    def show_frame_at(seconds)
      Hostsim.crash!('Pages#show_frame_at with no scenes') if @list.empty? && !Hostsim.since?(19)
      t = seconds.to_f
      scenes = animated
      return nil if scenes.empty?
      time = 0.0
      scenes.each_with_index do |page, i|
        time += delay_of(page)
        if t <= time + EPSILON || i + 1 == scenes.size
          show(page, page.camera)
          return [page, 0.0]
        end
        following = scenes[i + 1]
        transition = transition_of(following)
        if t < time + transition - EPSILON
          ratio = [(t - time) / transition, 0.0].max
          @selected_page = following
          model.active_view.hostsim_show_camera(Camera.interpolate(page.camera, following.camera, ratio))
          return [following, ratio]
        end
        time += transition
      end
      nil
    end

    def hostsim_load(pages, selected)
      @list = pages
      @selected_page = selected
    end

    private

    def animated = @list.select(&:hostsim_in_animation?)

    def delay_of(page)
      d = page.delay_time
      return d if d >= 0
      (model.options['SlideshowOptions']['SlideTime'] || 1.0).to_f
    end

    def transition_of(page)
      return 0.0 unless model.options['PageOptions']['ShowTransition']
      t = page.transition_time
      t >= 0 ? t : model.options['PageOptions']['TransitionTime'].to_f
    end

    def show(page, camera)
      @selected_page = page
      model.styles.selected_style = page.style if page.use_style? && page.style && model.styles.include?(page.style)
      page.shadow_values&.each { |k, v| model.shadow_info[k] = v } if page.use_shadow_info?
      model.active_view.hostsim_show_camera(camera) if page.use_camera?
      notify(:onContentsModified, self)
    end
  end
end

module Hostsim
  module StyleFile
    def self.read(path)
      text = File.binread(path)
      data = begin
        JSON.parse(text)
      rescue JSON::ParserError, EncodingError
        nil
      end
      name = File.basename(path, '.*')
      return [name, '', {}] unless data.is_a?(Hash)
      settings = (data['rendering_options'] || {}).to_h do |k, v|
        [k, Hostsim::AttributeValue.decode_like(Sketchup::RenderingOptions::DEFAULTS[k], v)]
      end
      [data['name'] || name, data['description'].to_s, settings]
    end
  end
end
