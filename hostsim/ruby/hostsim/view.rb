# OpenGL primitive names, as the host defines them for View#draw.
GL_POINTS = 0
GL_LINES = 1
GL_LINE_LOOP = 2
GL_LINE_STRIP = 3
GL_TRIANGLES = 4
GL_TRIANGLE_STRIP = 5
GL_TRIANGLE_FAN = 6
GL_QUADS = 7
GL_QUAD_STRIP = 8
GL_POLYGON = 9

module Sketchup
  # The view of one model. All views share the one window, which shows the active model; a redraw
  # draws the model, then calls the active tool's draw(view) with the GL context current, then swaps.
  class View
    include Hostsim::Observable

    attr_reader :model, :camera, :drawing_color, :line_width

    def initialize(model)
      @model = model
      @camera = Camera.new([-600, -900, 500], [0, 0, 100], [0, 0, 1])
      @camera.hostsim_owner = self
      @invalid = true
      @drawing_color = Color.new(0, 0, 0)
      @line_width = 1.0
      @in_draw = false
      @frames = 0
    end

    def vpwidth = Hostsim.window.width
    def vpheight = Hostsim.window.height
    def center = [vpwidth / 2, vpheight / 2]
    def corner(index) = [[0, 0], [vpwidth, 0], [0, vpheight], [vpwidth, vpheight]].fetch(index)
    def field_of_view = @camera.fov
    def average_refresh_time = 0.01
    def hostsim_frames = @frames
    def hostsim_late_notifications? = true
    def hostsim_invalid? = @invalid

    def field_of_view=(degrees)
      @camera.fov = degrees
    end

    def camera=(args)
      cam = args.is_a?(Array) ? args.first : args
      hostsim_show_camera(cam)
    end

    # Scenes and files put a camera in place; observers hear of it unless the model is being loaded.
    def hostsim_show_camera(cam, quiet: false)
      @camera = cam.copy
      @camera.hostsim_owner = self
      quiet ? invalidate : camera_changed(@camera)
    end

    def camera_changed(_cam)
      invalidate
      notify(:onViewChanged, self)
    end

    def invalidate
      @invalid = true
      self
    end

    # Redraws at once, as the host's refresh does.
    def refresh
      redraw if Sketchup.hostsim_active.equal?(@model)
      self
    end

    def zoom_extents
      box = @model.bounds
      return self if box.empty?
      dir = @camera.direction
      distance = box.diagonal / (2.0 * Math.tan(@camera.fov * Math::PI / 360.0)) + box.diagonal / 2
      c = box.center
      hostsim_show_camera(Camera.new([c.x - dir.x * distance, c.y - dir.y * distance, c.z - dir.z * distance], c,
                                     @camera.up, @camera.perspective?, @camera.fov))
      self
    end

    def drawing_color=(color)
      @drawing_color = color.is_a?(Color) ? color : Color.new(color)
    end

    def line_width=(width)
      @line_width = width.to_f
    end

    def line_stipple=(_pattern); end

    def set_color_from_line(*) = self

    def draw_lines(*points)
      lines(points, false)
    end
    alias draw_line draw_lines

    def draw_polyline(*points)
      lines(points, true)
    end

    def draw(mode, *points)
      case mode
      when GL_LINES then lines(points, false)
      when GL_LINE_STRIP then lines(points, true)
      when GL_LINE_LOOP
        pts = point_list(points)
        lines(pts + [pts.first], true)
      end
      self
    end

    def draw2d(*) = self
    def draw_text(*) = self
    def draw_points(*) = self

    # write_image(filename, width, height, antialias, compression) or write_image(options hash). Renders the
    # model offscreen at the size asked for (the tool's drawing is not part of it). True when written.
    def write_image(*args)
      opts = args.first.is_a?(Hash) ? args.first.transform_keys(&:to_sym) : %i[filename width height antialias compression].zip(args).to_h
      path = opts[:filename].to_s
      width = (opts[:width] || vpwidth).to_i
      height = (opts[:height] || vpheight).to_i
      return false if path.empty? || width < 1 || height < 1
      alpha = opts[:transparent] && File.extname(path).casecmp?('.png')
      window = Hostsim.window
      upload_mesh(window)
      w, h, channels, pixels = window.render_offscreen(frame_setup(width.to_f / height, alpha), width, height,
                                                       opts[:antialias] ? true : false, alpha ? true : false)
      Hostsim::Native.write_picture(path, w, h, channels, pixels)
      # Let go of the picture now, not at the next collection: at print size it is half a gigabyte.
      pixels.clear
      true
    rescue Hostsim::Native::Error => e
      Hostsim.report('View#write_image', e)
      false
    end

    # Pixel coordinates (from the top left) and window depth of a model point.
    def screen_coords(point)
      p = Geom::Point3d.new(point.to_a)
      proj, mv = matrices(vpwidth.to_f / vpheight)
      eye = Hostsim::Matrix.apply(mv, [p.x, p.y, p.z, 1.0])
      clip = Hostsim::Matrix.apply(proj, eye)
      ndc = clip[0, 3].map { |v| v / clip[3] }
      Geom::Point3d.new((ndc[0] + 1) * vpwidth / 2.0, (1 - ndc[1]) * vpheight / 2.0, (ndc[2] + 1) / 2.0)
    end

    def geometry_changed!
      @mesh_version = nil
      invalidate
    end

    # One frame in the window. With capture, the colour (RGB) and depth (floats) of the whole back buffer
    # are read after the tool has drawn, rows bottom-up as GL gives them, followed by the GL state just
    # before and just after the tool's draw.
    def redraw(capture: false)
      window = Hostsim.window
      upload_mesh(window)
      window.begin_frame(frame_setup(window.width.to_f / window.height))
      @invalid = false
      @in_draw = true
      captured = nil
      begin
        tool = @model.tools.active_tool
        before = window.gl_state if capture
        Hostsim.protect("#{tool.class}#draw") { tool.draw(self) } if tool.respond_to?(:draw)
        after = window.gl_state if capture
        captured = [window.read_color(0, 0, window.width, window.height), window.read_depth(0, 0, window.width, window.height), before, after] if capture
      ensure
        @in_draw = false
        window.end_frame
        @frames += 1
      end
      captured
    end

    def frame_setup(aspect, transparent = false)
      proj, mv = matrices(aspect)
      ro = @model.rendering_options
      bg = ro['BackgroundColor'].to_gl + [transparent ? 0.0 : 1.0]
      fog_color = ro['FogUseBkColor'] ? ro['BackgroundColor'] : ro['FogColor']
      [Sketchup.major_version >= 17, proj, mv, bg, ro['DisplayFog'] ? true : false, ro['FogStartDist'].to_f,
       ro['FogEndDist'].to_f, fog_color.to_gl]
    end

    # Projection and model-view matrices (column after column) for the camera, with near and far planes
    # fitted around the visible geometry.
    def matrices(aspect)
      eye = @camera.eye
      f = @camera.direction
      s = f.cross(@camera.up).normalize
      u = s.cross(f)
      e = Geom::Vector3d.new(eye.to_a)
      mv = [s.x, u.x, -f.x, 0.0, s.y, u.y, -f.y, 0.0, s.z, u.z, -f.z, 0.0, -s.dot(e), -u.dot(e), f.dot(e), 1.0]
      near, far = clip_planes(mv)
      proj = if @camera.perspective?
               t = 1.0 / Math.tan(@camera.fov * Math::PI / 360.0)
               [t / aspect, 0, 0, 0, 0, t, 0, 0, 0, 0, (far + near) / (near - far), -1, 0, 0, 2 * far * near / (near - far), 0]
             else
               h = @camera.height
               w = h * aspect
               [2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -2 / (far - near), 0, 0, 0, -(far + near) / (far - near), 1]
             end
      [proj.map(&:to_f), mv]
    end

    private

    def lines(points, strip)
      return self unless @in_draw
      pts = point_list(points).map { |p| p.to_a.map(&:to_f) }
      pts = pts.each_slice(2).select { |pair| pair.size == 2 }.flatten(1) unless strip
      return self if pts.size < 2
      Hostsim.window.draw_lines(pts.flatten.pack('f*'), @drawing_color.to_gl + [@drawing_color.alpha / 255.0],
                                @line_width, strip)
      self
    end

    # Points come one by one or as one list; each is a Point3d or an array of numbers.
    def point_list(points)
      single = points.size == 1 && points.first.is_a?(Array) && !points.first.first.is_a?(Numeric)
      single ? points.first : points
    end

    def clip_planes(mv)
      box = @model.bounds
      corners = if box.empty?
                  [@camera.target.to_a]
                else
                  [box.min.x, box.max.x].product([box.min.y, box.max.y], [box.min.z, box.max.z])
                end
      depths = corners.map { |c| -Hostsim::Matrix.apply(mv, c + [1.0])[2] }
      far = [depths.max * 1.02 + 1.0, 1.0].max
      near = depths.min * 0.98
      if @camera.perspective?
        near = far / 10_000.0 if near < far / 10_000.0
      else
        near -= 1.0
      end
      [near, far]
    end

    def upload_mesh(window)
      version = [@model.object_id, @mesh_version]
      return if Hostsim.window_mesh == version && @mesh_version
      @mesh_version = Hostsim.next_entity_id
      window.set_mesh(*Hostsim::Mesh.build(@model))
      Hostsim.window_mesh = [@model.object_id, @mesh_version]
    end
  end
end

module Hostsim
  module Matrix
    def self.apply(m, v) = (0..3).map { |r| (0..3).sum { |c| m[c * 4 + r] * v[c] } }
  end

  # The model as the window draws it: triangles and edge lines, 6 floats a vertex (position, colour).
  module Mesh
    module_function

    def build(model)
      ro = model.rendering_options
      si = model.shadow_info
      tris = []
      edges = []
      draw_edges = ro['DrawEdges'] && ro['EdgeDisplayMode'].to_i != 0
      edge_color = ro['ForegroundColor'].to_gl
      sun = si['SunDirection'].normalize
      model.entities.each do |face|
        next unless face.is_a?(Sketchup::Face) && face.visible? && (face.layer.nil? || face.layer.visible?)
        color = face_color(face, ro)
        if color
          if si['DisplayShadows']
            light = si['Light'].to_f.clamp(1, 100)
            dark = si['Dark'].to_f.clamp(0, 100)
            lambert = [face.normal.dot(sun), 0.0].max
            k = (dark + (light - dark) * lambert) / light
            color = color.map { |c| c * k }
          end
          triangulate(face.points, face.normal).each do |tri|
            tri.each { |i| tris.concat(face.points[i].to_a, color) }
          end
        end
        next unless draw_edges
        face.points.each_with_index do |p, i|
          edges.concat(p.to_a, edge_color, face.points[(i + 1) % face.points.size].to_a, edge_color)
        end
      end
      [tris.pack('f*'), edges.pack('f*'), axes(model).pack('f*')]
    end

    def face_color(face, ro)
      case ro['RenderMode'].to_i
      when 0 then nil
      when 1 then ro['BackgroundColor'].to_gl
      when 4 then ro['FaceFrontColor'].to_gl
      else (face.material ? face.material.color : ro['FaceFrontColor']).to_gl
      end
    end

    def axes(model)
      return [] unless model.rendering_options['DisplaySketchAxes']
      box = model.bounds
      length = box.empty? ? 1000.0 : box.diagonal * 2
      [[1, 0, 0], [0, 1, 0], [0, 0, 1]].flat_map do |axis|
        [0.0, 0.0, 0.0] + axis.map(&:to_f) + axis.map { |a| a * length } + axis.map(&:to_f)
      end
    end

    # Ear clipping in the plane the face is most parallel to; works for concave polygons.
    def triangulate(points, normal)
      n = points.size
      return [[0, 1, 2]] if n == 3
      drop = normal.to_a.map(&:abs).each_with_index.max[1]
      pts = points.map { |p| p.to_a.reject.with_index { |_, i| i == drop } }
      area = (0...n).sum { |i| a = pts[i]; b = pts[(i + 1) % n]; a[0] * b[1] - b[0] * a[1] }
      idx = (0...n).to_a
      idx.reverse! if area.negative?
      result = []
      while idx.size > 3
        ear = idx.each_index.find do |k|
          a, b, c = idx[k - 1], idx[k], idx[(k + 1) % idx.size]
          cross(pts[a], pts[b], pts[c]) > 1e-12 &&
            idx.none? { |j| ![a, b, c].include?(j) && inside?(pts[j], pts[a], pts[b], pts[c]) }
        end
        break unless ear
        result << [idx[ear - 1], idx[ear], idx[(ear + 1) % idx.size]]
        idx.delete_at(ear)
      end
      # Whatever is left (a degenerate rest) is closed as a fan.
      (1...idx.size - 1).each { |k| result << [idx[0], idx[k], idx[k + 1]] }
      result
    end

    def cross(a, b, c) = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])

    def inside?(p, a, b, c)
      cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0
    end
  end
end
